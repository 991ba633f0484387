// The bridge to the browser's shell page: message boxes, popup menus, remote dialogs, the
// file dialog and folder picker, and the two status-bar texts.
//
// Modal calls work from the UI thread (a nested loop runs until the browser answers, as a
// modal loop does) and from the worker thread (the call blocks until the answer arrives).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phone/link_host.h"

namespace phonaria {


struct MenuItem {
  MenuItem() = default;
  MenuItem(int command, std::string label, bool is_grayed = false, bool is_checked = false)
      : id(command), text(std::move(label)), grayed(is_grayed), checked(is_checked) {}

  int id = 0;              // command id; 0 with no text and no submenu = separator
  std::string text;        // empty text and no submenu = separator
  bool grayed = false;
  bool checked = false;
  std::vector<MenuItem> submenu;  // non-empty: a popup item
  static MenuItem Separator() { return {}; }
};

namespace Ui {

// Message box; "\r\n" and "\r" break lines. Returns the answer of the button pressed
// (the cancel-like answer when the program is exiting).
MessageAnswer MessageBox(std::string_view text, MessageIcon icon = MessageIcon::kInformation,
                         MessageButtons buttons = MessageButtons::kOk);

// Popup menu at the pointer; the chosen command id, or 0 when dismissed.
int PopupMenu(const std::vector<MenuItem>& items);

// Folder picker over the local file system (remembers the last folder chosen).
// Returns the chosen folder (no trailing "/" except for "/") or nullopt when cancelled.
std::optional<std::string> PickFolder(std::string_view title, std::string_view start_folder);

// One entry of a file dialog's type list: its text and the name patterns it shows.
struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;  // "*.a", "*.*"
  bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
  bool open = true;             // open or save: the title and the button
  bool multi_select = false;
  bool must_exist = false;      // every chosen file is there already
  bool confirm_overwrite = false;  // choosing a file that is there asks first
  std::string title;
  std::vector<FileFilter> filters;
  std::string default_extension;
  std::string file_name;        // initial name
  std::string initial_folder;
};
// Remote file dialog; the chosen paths (one unless multi_select) or nullopt when cancelled.
std::optional<std::vector<std::string>> FileDialog(const FileDialogRequest& request);

// True when at least one shell page is connected to the event stream.
bool HasClient();

}  // namespace Ui

// Status-bar texts (any thread). An empty text clears the work-status pane; an empty
// phone text shows "移动电话".
void SetStatusText(std::string_view text);
void SetPhoneStatusText(std::string_view text);

}  // namespace phonaria
