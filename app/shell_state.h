// View-wide flags and the in-memory connection settings shared by the view, the page
// framework, the main frame and the phone link.
#pragma once

#include <atomic>
#include <string>

#include "phone/link_host.h"

namespace phonaria {

// 1 from the moment the view hands a command to a module until that command (or the task
// it started) completes. Written on the UI thread; read anywhere.
extern std::atomic<int> BusyFlag;
// Scroll position carried over a page rewrite; -1 asks to keep the current position.
extern int SavedScrollTop;
// 1 while the file pane column is hidden.
extern int FilePaneHidden;

// The connection settings in use: loaded from [Settings] at start-up, changed by the
// commands that change them (which also write them to the settings file).
ConnectionSettings& ConnectionSettingsInUse();

// Device path that COM1 points at for this run only (--simulate); empty = the setting.
std::string& Com1Override();

}  // namespace phonaria
