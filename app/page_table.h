// The page table the program is built from: one entry per page, in toolbar order (the index is
// the page's number: toolbar command 3000 + index, the saved [Settings] Page). The view, the
// toolbar, the server's page addresses and the placeholder of a page not built yet all come
// from it. The pages' own table (pages/page_table.cpp) is handed to the shell at start-up.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "app/page_module.h"

namespace httplib {
class Server;
}

namespace phonaria {

// What the tray's automatic check needs to know of the page that performs it.
struct BackgroundCheckTexts {
  std::string_view menu = {};           // tray menu item that checks at once
  std::string_view period_menu = {};    // popup with the periods
  std::string_view nothing_found = {};  // tooltip without news
  std::string_view found = {};          // tooltip with news; "%i" is the count
  std::string_view period_section = {}; // settings value of the period in minutes
  std::string_view period_key = {};
  std::string_view show_command = {};   // the page's command that shows the news on restore
};

// A page that looks for news while the window sits in the tray. Its work reports the number
// found with ReportBackgroundCheck (background_check.h).
class BackgroundCheck {
 public:
  virtual ~BackgroundCheck() = default;
  virtual Reply CheckInBackground() = 0;
};

// A command of a page that the frame's File menu lists (above "打印"), in table order; it runs
// beside whatever page is shown, as the page's command `command`.
struct FileMenuCommand {
  std::string_view command = {};
  std::string_view text = {};  // the menu item, "&x" marking its access key
};

struct PageEntry {
  std::string_view key = {};           // "about:blank/" + key + "/" + command
  std::string_view title = {};           // the page's name (title bar of a page not built yet)
  std::string_view toolbar_text = {};    // caption of its toolbar button
  std::string_view toolbar_prompt = {};  // the button's tooltip and status-bar prompt
  std::string_view toolbar_icon = {};  // picture of its toolbar button, under /res/
  // The help page's line about this page in its list of the program's functions, linked to
  // "/" + key + "/" + feature_command (plain text without one); no line when empty.
  std::string_view feature = {};
  std::string_view feature_command = {};
  // Builds the module; nullptr while the page is not built (a title bar is shown).
  std::unique_ptr<PageModule> (*make)() = nullptr;
  // Adds the page's own HTTP addresses; they pass the same checks as the shell's.
  void (*install_routes)(httplib::Server& server) = nullptr;
  // The file pane is shown beside the view while this page is.
  bool file_pane = false;
  // The page performs the tray's automatic check (its module is a BackgroundCheck).
  const BackgroundCheckTexts* background_check = nullptr;
  // A command of this page that pages link to as "about:blank/" + command, wherever they are;
  // it runs without showing this page.
  std::string_view root_command = {};
  // The command the frame's Help menu shows on this page.
  std::string_view help_command = {};
  // Runs once at start-up, once the data folder is known and before any page is shown
  // (loading local files, forgetting what lasts only one run).
  void (*at_start)() = nullptr;
  // Runs once when the main window has closed and no page task runs any more (dropping
  // what the page's data holds). Not run when a task had to be left behind.
  void (*at_exit)() = nullptr;
  // Never becomes the shown page: its commands run beside whatever is shown (test hooks, the
  // File menu's commands of a module without a page).
  bool hidden = false;
  // Commands of this page in the File menu.
  std::span<const FileMenuCommand> file_menu = {};
};

using PageTable = std::span<const PageEntry>;

// A page that is not built yet: its title bar and nothing else. Never finds news.
std::unique_ptr<PageModule> MakePlaceholderPage(std::string_view title);

}  // namespace phonaria
