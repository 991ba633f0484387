// What the main window and the shell page share, by name: the commands the menu bar and
// toolbar send, the tray pictures and the toolbar's own picture. The shell page gets this
// table (with the toolbar from the page table) from GET /frame instead of repeating it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/page_table.h"

namespace phonaria {

// Command ids of the view and the frame. They stay inside the program: the shell page names
// the menu bar's commands (FrameCommandNamed) and a toolbar button by its page's key, and
// hands back the ids of the program's own popup menus (tray menu, context menus) as it got
// them.
enum FrameCommand : int {
  kCmdCopy = 1,
  kCmdSelectAll,
  kCmdRefresh,
  kCmdPrint,
  kCmdHelp,
  kCmdExit,
  kCmdDisconnect,
  kCmdCheckNow,
  kCmdClose,
  kCmdPageMenuFirst = 4000,    // 4000..4999: the pages' popup menus
  kCmdPageMenuLast = 4999,
  kCmdAutoCheckFirst = 4100,   // 4100..4103: the automatic check's periods
};

// The command the shell page names ("copy", "selectAll", "refresh", "print", "help", "exit",
// "disconnect"); nullopt for any other name.
std::optional<FrameCommand> FrameCommandNamed(std::string_view name);

// The tray's picture; None shows none (the blink).
enum class TrayIcon { None, Program, Checking, NoPhone, Idle };

// The name the shell page knows it by ("none", "program", "checking", "noPhone", "idle").
std::string_view TrayIconName(TrayIcon icon);

// The frame's own toolbar picture under res/; the pages' come from the page table.
inline constexpr std::string_view kToolbarDisconnect = "toolbar/disconnect.svg";

// The table as JSON: {"trayPictures": {name: address}, "toolbarIcons": {name: address},
// "toolbar": [{"page", "text", "prompt", "icon"}], "fileMenu": [{"page", "command", "text"}]}:
// the File menu's page commands (PageEntry::file_menu) in table order.
std::string FrameTableJson(PageTable pages);

}  // namespace phonaria
