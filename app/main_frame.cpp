#include "app/main_frame.h"

#include <nlohmann/json.hpp>

#include "app/event_hub.h"
#include "app/modal.h"
#include "app/page_module.h"
#include "app/phone_seam.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/ui_loop.h"
#include "app/view.h"

namespace phonaria {

std::atomic<int> NewSmsCount{0};
std::atomic<int> SmsCheckDone{0};
int ShownSmsCount = 0;

namespace {
MainFrame* instance = nullptr;
int minute_ms = 60000;
constexpr int kTimerSmsCheck = 2;
constexpr int kTimerTrayIcon = 3;
}  // namespace

void MainFrame::SetMinuteForTests(int ms) { minute_ms = ms > 0 ? ms : 60000; }

void AppendAutoCheckMenu(std::vector<MenuItem>& menu) {
  int period = Settings::Global().GetInt("SMS", "AutoCheckPeriod", 0);
  MenuItem popup;
  popup.text = "自动检查短消息";
  const std::pair<int, const char*> items[] = {{0, "禁止"}, {1, "1分钟"}, {5, "5分钟"}, {30, "30分钟"}};
  int id = kCmdAutoCheckFirst;
  for (const auto& [minutes, text] : items) {
    MenuItem item;
    item.id = id++;
    item.text = text;
    item.checked = period == minutes;
    popup.submenu.push_back(item);
  }
  menu.push_back(popup);
}

MainFrame::MainFrame() { instance = this; }

MainFrame::~MainFrame() {
  UiLoop::Get().KillTimer(kTimerSmsCheck);
  UiLoop::Get().KillTimer(kTimerTrayIcon);
  if (instance == this) instance = nullptr;
}

MainFrame* MainFrame::Instance() { return instance; }

void MainFrame::SetStatusText(std::string_view text) {
  {
    std::lock_guard lock(lock_);
    status_text_ = text;
  }
  UiLoop::Get().Post([] {});  // the idle update shows it
}

void MainFrame::SetPhoneStatusText(std::string_view text) {
  {
    std::lock_guard lock(lock_);
    phone_text_ = text;
  }
  UiLoop::Get().Post([] {});
}

std::string MainFrame::StatusText() const {
  std::lock_guard lock(lock_);
  return status_text_;
}

std::string MainFrame::PhoneStatusText() const {
  std::lock_guard lock(lock_);
  return phone_text_.empty() ? std::string("移动电话") : phone_text_;
}

void MainFrame::SetMessageText(std::string text) { message_text_ = std::move(text); }

void MainFrame::SetFilePaneColumn(bool shown) { file_pane_column_ = shown; }

void MainFrame::OnCommand(int id) {
  View* view = View::Instance();
  if (id >= kCmdPageFirst && id < kCmdPageFirst + kPageCount) {
    if (!BusyFlag && view) view->NavigateToPage(id);
    return;
  }
  switch (id) {
    case kCmdDisconnect:
      if (!BusyFlag && IsPhoneLinkOpen()) DisconnectPhoneIfOpen();
      return;
    case kCmdCheckSms:
      OnTimer2();
      return;
    case kCmdClose:
    case kCmdExit:
      Close(true);
      return;
    default:
      if (view) view->OnCommand(id);
  }
}

void MainFrame::RestartSmsCheckTimer() {
  if (sms_check_timer_on_) {
    UiLoop::Get().KillTimer(kTimerSmsCheck);
    sms_check_timer_on_ = false;
  }
  if (NewSmsCount == 0) {
    int period = Settings::Global().GetInt("SMS", "AutoCheckPeriod", 0);
    if (period != 0) {
      UiLoop::Get().SetTimer(kTimerSmsCheck, std::chrono::milliseconds(static_cast<long long>(period) * minute_ms),
                             [this] { OnTimer2(); });
      sms_check_timer_on_ = true;
    }
  }
}

void MainFrame::OnVisibility(bool hidden) {
  if (closed_) return;
  if (hidden && !in_tray_) EnterTray();
  else if (!hidden && in_tray_) LeaveTray();
}

void MainFrame::EnterTray() {
  NewSmsCount = 0;
  SmsCheckDone = 0;
  ShownSmsCount = 0;
  RestartSmsCheckTimer();
  tooltip_ = "没有短消息";
  tray_icon_id_ = sms_check_timer_on_ ? 129 : 131;
  in_tray_ = true;
  UiLoop::Get().SetTimer(kTimerTrayIcon, std::chrono::milliseconds(500), [this] { OnTimer3(); });
}

void MainFrame::LeaveTray() {
  if (sms_check_timer_on_) {
    UiLoop::Get().KillTimer(kTimerSmsCheck);
    sms_check_timer_on_ = false;
  }
  UiLoop::Get().KillTimer(kTimerTrayIcon);
  in_tray_ = false;
  tray_icon_id_ = 0;
  if (NewSmsCount > 0) {
    if (View* view = View::Instance()) view->Navigate("about:blank/sms/read=mobile");
  }
  NewSmsCount = 0;
  SmsCheckDone = 0;
  ShownSmsCount = 0;
}

void MainFrame::OnTimer2() {
  if (in_tray_ && !BusyFlag && NewSmsCount == 0) {
    if (View* view = View::Instance()) view->Navigate("about:blank/sms/read=check");
  }
}

void MainFrame::OnTimer3() {
  if (!in_tray_) return;
  int choice;
  if (NewSmsCount > 0) {
    // Checking stops until the window is restored; the icon blinks.
    UiLoop::Get().KillTimer(kTimerSmsCheck);
    choice = tray_icon_id_ != 0 ? 0 : 129;
  } else if (BusyFlag) {
    choice = tray_icon_id_;
  } else if (sms_check_timer_on_) {
    choice = (SmsCheckDone == 0 || IsPhoneLinkOpen()) ? 129 : 130;
  } else {
    choice = 131;
  }
  tray_icon_id_ = choice;
  int count = NewSmsCount;
  if (count != ShownSmsCount) {
    ShownSmsCount = count;
    tooltip_ = count > 0 ? "有" + std::to_string(count) + "条新的短消息" : std::string("没有短消息");
  }
}

void MainFrame::ShowTrayMenu() {
  std::vector<MenuItem> menu;
  MenuItem first;
  if (BusyFlag) {
    first.text = "正在工作...";
    first.grayed = true;
  } else {
    first.id = kCmdCheckSms;
    first.text = "检查短消息";
  }
  menu.push_back(first);
  menu.push_back(MenuItem::Separator());
  AppendAutoCheckMenu(menu);
  menu.push_back(MenuItem::Separator());
  menu.push_back({kCmdClose, "关闭(&C)"});
  int id = Ui::PopupMenu(menu);
  if (id) OnCommand(id);
}

void MainFrame::ShowContextMenu() {
  std::vector<MenuItem> menu = {{kCmdCopy, "拷贝(&C)"}, MenuItem::Separator(), {kCmdPrint, "打印(&P)"},
                                {kCmdRefresh, "刷新(&P)"}};
  int id = Ui::PopupMenu(menu);
  if (id) OnCommand(id);
}

bool MainFrame::Close(bool ask) {
  if (closed_) return true;
  if (BusyFlag && ask) {
    int answer = Ui::MessageBox("程序正在工作，如果现在退出，可能会丢失数据，请确认是否强制退出?",
                                MbIcon::Question, MbButtons::YesNo);
    if (answer != MbYes) return false;
  }
  closed_ = true;
  if (in_tray_) {
    in_tray_ = false;
    UiLoop::Get().KillTimer(kTimerTrayIcon);
  }
  UiLoop::Get().KillTimer(kTimerSmsCheck);
  // A running worker is abandoned; the process ends without waiting for it.
  DisconnectPhoneIfOpen();
  Settings::Global().SetInt("Settings", "Maximized", 0);
  UiLoop::Get().Quit();
  return true;
}

std::string MainFrame::StateJson() const {
  const ConnectionState& c = Connection();
  View* view = View::Instance();
  int period = Settings::Global().GetInt("SMS", "AutoCheckPeriod", 0);
  nlohmann::json state = {
      {"busy", BusyFlag.load() != 0},
      {"page", view ? view->current_page() : 0},
      {"message", BusyFlag ? std::string("工作中...") : message_text_},
      {"status", StatusText()},
      {"phone", PhoneStatusText()},
      {"port", c.Port == 0 ? std::string("红外线") : "COM" + std::to_string(c.Port)},
      {"speed", c.Port == 0 ? std::string() : std::to_string(c.BaudRate)},
      {"filePane", file_pane_column_},
      {"scrollbars", FilePaneHidden != 0},
      {"disconnectEnabled", BusyFlag == 0 && IsPhoneLinkOpen()},
      {"inTray", in_tray_},
      {"trayIcon", tray_icon_id_},
      {"tooltip", tooltip_},
      {"autoCheck", period},
      {"smsTimer", sms_check_timer_on_},
  };
  return JsonText(state);
}

void MainFrame::PublishState() {
  std::string state = StateJson();
  if (state == last_state_) return;
  last_state_ = state;
  EventHub::Get().SetSticky("state", "state", state);
}

}  // namespace phonaria
