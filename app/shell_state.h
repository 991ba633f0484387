// View-wide flags and the in-memory connection settings shared by the view, the page
// framework, the main frame and the phone link.
#pragma once

#include <atomic>
#include <string>

namespace phonaria {

// 1 from the moment the view hands a command to a module until that command (or the task
// it started) completes. Written on the UI thread; read anywhere.
extern std::atomic<int> BusyFlag;
// Scroll position carried over a page rewrite; -1 asks to keep the current position.
extern int SavedScrollTop;
// 1 while the explorer's file pane column is hidden.
extern int FilePaneHidden;

// In-memory copies of the connection settings, read when the view is constructed and
// written by the commands that change them.
struct ConnectionState {
  int Port = 1;
  int BaudRate = 115200;
  int DTR = 0;
  int DisableExtension = 0;
  int DisconnectOnError = 1;
};
ConnectionState& Connection();

}  // namespace phonaria

namespace phonaria {
// Device path that COM1 points at for this run only (--simulate); empty = the setting.
std::string& Com1Override();
}  // namespace phonaria
