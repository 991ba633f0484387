// The main window's state: status panes, toolbar state, the notification-area ("tray")
// behaviour with the automatic background check (timers 2 and 3), and closing.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_ids.h"
#include "app/ui.h"

namespace phonaria {

// Builds the automatic-check popup (4100..4103, the current period checked) onto `menu`;
// nothing when no page checks.
void AppendAutoCheckMenu(std::vector<MenuItem>& menu);

class MainFrame {
 public:
  MainFrame();
  ~MainFrame();
  static MainFrame* Instance();

  void SetStatusText(std::string_view text);       // any thread
  void SetPhoneStatusText(std::string_view text);  // any thread
  std::string StatusText() const;
  std::string PhoneStatusText() const;
  void SetMessageText(std::string text);           // message pane (UI thread)

  // A toolbar button: shows the page with key `key`, unless a task runs.
  void OnPageButton(std::string_view key);
  // Frame commands (menus, tray menu; FrameCommand): disconnect, check now, close, exit,
  // the automatic check's periods and the view's commands, which it forwards.
  void OnCommand(int id);
  // The shell page reported its visibility (hidden = minimised to the tray).
  void OnVisibility(bool hidden);
  // The tray menu (from the status bar): right-button menu of the notification icon.
  void ShowTrayMenu();
  void RestartCheckTimer();
  // The browser's own context menu replaced by the host's ("拷贝", "打印", "刷新").
  void ShowContextMenu();
  // The file pane column (second column of the splitter).
  void SetFilePaneColumn(bool shown);
  bool file_pane_column() const { return file_pane_column_; }
  // A minute of the automatic check, in milliseconds (shortened only by test hooks).
  static void SetMinuteForTests(int ms);

  // Close sequence; `ask` asks for confirmation while busy. Returns false when the user
  // said No. On success the UI loop is told to quit.
  bool Close(bool ask = true);

  // Sends the frame state to the shells when it changed (idle time, UI thread).
  void PublishState();
  std::string StateJson() const;

  bool in_tray() const { return in_tray_; }
  TrayIcon tray_icon() const { return tray_icon_; }
  bool check_timer_on() const { return check_timer_on_; }

 private:
  // The automatic check's period has passed (or "check now" was chosen).
  void OnCheckTimer();
  // Every 500 ms in the tray: the icon shows the check's state, blinking on news.
  void OnTrayIconTimer();
  void LeaveTray();
  void EnterTray();

  mutable std::mutex lock_;
  std::string status_text_;
  std::string phone_text_;
  std::string message_text_ = "就绪";
  bool in_tray_ = false;
  TrayIcon tray_icon_ = TrayIcon::None;
  bool check_timer_on_ = false;
  int shown_count_ = 0;
  std::string last_state_;
  bool closed_ = false;
  bool file_pane_column_ = true;
};

}  // namespace phonaria
