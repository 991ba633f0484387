// The numbers the main window and the shell page share, each with its name: command ids of
// the menus, toolbar and tray, the status-bar panes and the tray pictures. The shell page gets
// this table (with the toolbar from the page table and each page's own ids) from GET /frame
// instead of repeating the numbers.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/page_table.h"

namespace phonaria {

// Command ids of the view and the frame.
enum FrameCommand : int {
  kCmdPageFirst = 3000,        // 3000 + page index: the toolbar
  kCmdPageMenuFirst = 4000,    // 4000..4999: the pages' popup menus
  kCmdPageMenuLast = 4999,
  kCmdAutoCheckFirst = 4100,   // 4100..4103: the automatic check's periods
  kCmdCopy = 57634,
  kCmdSelectAll = 57642,
  kCmdRefresh = 32777,
  kCmdPrint = 57607,
  kCmdHelp = 57670,
  kCmdExit = 57665,
  kCmdToolbar = 59392,
  kCmdStatusBar = 59393,
  kCmdDisconnect = 147,
  kCmdCheckNow = 2304,
  kCmdClose = 2305,
};

// Status-bar panes.
enum FramePane : int { kPaneWork = 2020, kPanePhone = 2021, kPanePort = 2022, kPaneSpeed = 2023 };

// Tray pictures by number (the frame table gives each its file under res/icons/); 0 shows
// none (the blink).
enum TrayIcon : int { kTrayNone = 0, kTrayProgram = 128, kTrayChecking = 129, kTrayNoPhone = 130, kTrayIdle = 131 };

// The frame's own toolbar picture under res/; the pages' come from the page table.
inline constexpr std::string_view kToolbarDisconnect = "toolbar/disconnect.svg";

// The table as JSON: {"commands": {name: id}, "panes": {...}, "trayIcons": {...},
// "toolbarIcons": {name: address}, "toolbar": [{"id", "text", "prompt", "icon"}],
// "pages": {key: {name: id}}}.
std::string FrameTableJson(PageTable pages);

}  // namespace phonaria
