/*
 * Holds the frame's state and publishes it to the shells as JSON. Hiding the window enters the
 * tray, which clears the last check's result and starts an icon timer and, if a period is set, the
 * check timer. A check reports its count through two atomics, which the icon timer reads to choose
 * the icon. Showing the window again stops both timers and opens the news found. Closing happens
 * once: it stops the timers, drops the phone link and tells the UI loop to quit.
 */
#include "app/main_frame.h"

#include <nlohmann/json.hpp>

#include "app/background_check.h"
#include "app/event_hub.h"
#include "app/modal.h"
#include "app/page_module.h"
#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "app/ui_loop.h"
#include "app/view.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {
MainFrame* instance = nullptr;
int minute_ms = 60000;
constexpr int kTimerCheck = 2;
constexpr int kTimerTrayIcon = 3;
// Minutes by command offset, in the order of the items in AppendAutoCheckMenu: kCmdAutoCheckFirst
// + 2 means 5.
constexpr int kPeriods[] = {0, 1, 5, 30};

std::atomic<int> news_count{0};
// Kept apart from the count because a finished check may have found nothing.
std::atomic<bool> check_done{false};

const BackgroundCheckTexts* CheckTexts() {
  View* view = View::Instance();
  return view ? view->background_check() : nullptr;
}

// The automatic check's period in minutes (0: off), as the checking page keeps it.
int CheckPeriod() {
  const BackgroundCheckTexts* texts = CheckTexts();
  return texts ? Settings::Global().GetInt(texts->period_section, texts->period_key, 0) : 0;
}
}  // namespace

void ReportBackgroundCheck(int new_count) {
  // The count goes in before the flag, so whoever sees the check done also finds its count.
  news_count = new_count;
  check_done = true;
}
int BackgroundNewsCount() { return news_count.load(); }
bool BackgroundCheckDone() { return check_done.load(); }
void ResetBackgroundCheck() {
  news_count = 0;
  check_done = false;
}

// Zero or a negative value brings the real minute back.
void MainFrame::SetMinuteForTests(int ms) { minute_ms = ms > 0 ? ms : 60000; }

void AppendAutoCheckMenu(std::vector<MenuItem>& menu) {
  const BackgroundCheckTexts* texts = CheckTexts();
  if (!texts) return;
  const int period = CheckPeriod();
  MenuItem popup;
  popup.text = texts->period_menu;
  const std::pair<int, const char*> items[] = {{0, "禁止"}, {1, "1分钟"}, {5, "5分钟"}, {30, "30分钟"}};
  // Ids follow the list order, so these rows must match kPeriods. A saved period that is not among
  // the four leaves every item unchecked.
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
  // The timer callbacks hold this object's address, so both timers must go before it does.
  UiLoop::Get().KillTimer(kTimerCheck);
  UiLoop::Get().KillTimer(kTimerTrayIcon);
  // A frame created later may have taken the pointer over; it is then left alone.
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
  // An empty text shows the default label, so setting an empty one restores it.
  return phone_text_.empty() ? std::string("移动电话") : phone_text_;
}

void MainFrame::SetMessageText(std::string text) { message_text_ = std::move(text); }

void MainFrame::SetFilePaneColumn(bool shown) { file_pane_column_ = shown; }

void MainFrame::OnPageButton(std::string_view key) {
  View* view = View::Instance();
  if (!view || BusyFlag) return;
  const PageTable pages = view->pages();
  // A page without toolbar text has no button, so its key is ignored here.
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].key == key && !pages[i].toolbar_text.empty()) view->NavigateToPage(static_cast<int>(i));
}

void MainFrame::OnCommand(int id) {
  View* view = View::Instance();
  if (id >= kCmdAutoCheckFirst && id <= kCmdAutoCheckFirst + 3) {
    if (const BackgroundCheckTexts* texts = CheckTexts()) {
      // Saved first, because RestartCheckTimer reads the period back from the settings.
      Settings::Global().SetInt(texts->period_section, texts->period_key, kPeriods[id - kCmdAutoCheckFirst]);
      RestartCheckTimer();
    }
    return;
  }
  switch (id) {
    case kCmdDisconnect:
      if (!BusyFlag && IsPhoneConnected()) DisconnectPhone();
      return;
    case kCmdCheckNow:
      // Passes the same conditions as a timer tick, so it does nothing outside the tray, during a
      // task or while news is waiting.
      OnCheckTimer();
      return;
    case kCmdClose:
    case kCmdExit:
      Close(true);
      return;
    default:
      if (view) view->OnCommand(id);
  }
}

// Starts the period afresh from the saved setting: 5 minutes of 60000 ms give 300000 ms. With
// period 0, or with news not yet shown, the timer stays off. The tray state is not asked here;
// OnCheckTimer drops ticks that come outside it.
void MainFrame::RestartCheckTimer() {
  if (check_timer_on_) {
    UiLoop::Get().KillTimer(kTimerCheck);
    check_timer_on_ = false;
  }
  if (BackgroundNewsCount() == 0) {
    const int period = CheckPeriod();
    if (period != 0) {
      UiLoop::Get().SetTimer(kTimerCheck, std::chrono::milliseconds(static_cast<long long>(period) * minute_ms),
                             [this] { OnCheckTimer(); });
      check_timer_on_ = true;
    }
  }
}

void MainFrame::OnVisibility(bool hidden) {
  // After closing, a late report must not start the tray timers again. A repeated report of the
  // same state changes nothing either.
  if (closed_) return;
  if (hidden && !in_tray_) EnterTray();
  else if (!hidden && in_tray_) LeaveTray();
}

void MainFrame::EnterTray() {
  // Must come before RestartCheckTimer, which starts no timer while the old count is above zero.
  ResetBackgroundCheck();
  shown_count_ = 0;
  RestartCheckTimer();
  // Read after the restart, which decides whether the check timer runs.
  tray_icon_ = check_timer_on_ ? TrayIcon::Checking : TrayIcon::Idle;
  in_tray_ = true;
  UiLoop::Get().SetTimer(kTimerTrayIcon, std::chrono::milliseconds(500), [this] { OnTrayIconTimer(); });
}

void MainFrame::LeaveTray() {
  if (check_timer_on_) {
    UiLoop::Get().KillTimer(kTimerCheck);
    check_timer_on_ = false;
  }
  UiLoop::Get().KillTimer(kTimerTrayIcon);
  in_tray_ = false;
  tray_icon_ = TrayIcon::None;
  // Tested before the reset below, which clears the count.
  if (BackgroundNewsCount() > 0) {
    if (View* view = View::Instance()) view->ShowBackgroundNews();
  }
  ResetBackgroundCheck();
  shown_count_ = 0;
}

void MainFrame::OnCheckTimer() {
  // A tick that finds a task running is dropped, not queued.
  if (in_tray_ && !BusyFlag && BackgroundNewsCount() == 0) {
    if (View* view = View::Instance()) view->RunBackgroundCheck();
  }
}

void MainFrame::OnTrayIconTimer() {
  if (!in_tray_) return;
  TrayIcon choice;
  if (BackgroundNewsCount() > 0) {
    // Checking stops until the window is restored; the icon blinks.
    UiLoop::Get().KillTimer(kTimerCheck);
    // Alternates on each 500 ms tick, so one full blink takes a second; an icon other than None
    // goes dark first.
    choice = tray_icon_ != TrayIcon::None ? TrayIcon::None : TrayIcon::Checking;
  } else if (BusyFlag) {
    // A running task, the check itself included, leaves the icon as it was.
    choice = tray_icon_;
  } else if (check_timer_on_) {
    // NoPhone needs both a finished check and no connection; until the first result the icon stays
    // at Checking.
    choice = (!BackgroundCheckDone() || IsPhoneConnected()) ? TrayIcon::Checking : TrayIcon::NoPhone;
  } else {
    choice = TrayIcon::Idle;
  }
  tray_icon_ = choice;
  // The tooltip and the published news count use this copy, so they change together with the icon.
  shown_count_ = BackgroundNewsCount();
}

void MainFrame::ShowTrayMenu() {
  std::vector<MenuItem> menu;
  MenuItem first;
  if (BusyFlag) {
    first.text = "正在工作...";
    first.grayed = true;
  } else if (const BackgroundCheckTexts* texts = CheckTexts()) {
    first.id = kCmdCheckNow;
    first.text = texts->menu;
  }
  // Without a checking page and without a task the entry has no text, and its separator is left
  // out too.
  if (!first.text.empty()) {
    menu.push_back(first);
    menu.push_back(MenuItem::Separator());
  }
  // The size shows whether a popup was added, so that no separator stands without one.
  const std::size_t before = menu.size();
  AppendAutoCheckMenu(menu);
  if (menu.size() != before) menu.push_back(MenuItem::Separator());
  menu.push_back({kCmdClose, "关闭(&C)"});
  int id = Ui::PopupMenu(menu);
  // Zero means that nothing was chosen.
  if (id) OnCommand(id);
}

void MainFrame::ShowContextMenu() {
  std::vector<MenuItem> menu = {{kCmdCopy, "拷贝(&C)"}, MenuItem::Separator(), {kCmdPrint, "打印(&P)"},
                                {kCmdRefresh, "刷新(&P)"}};
  int id = Ui::PopupMenu(menu);
  if (id) OnCommand(id);
}

bool MainFrame::Close(bool ask) {
  // A second call succeeds at once, so the steps below run only once.
  if (closed_) return true;
  // Only a running task is worth a question; with ask false even that is skipped.
  if (BusyFlag && ask) {
    MessageAnswer answer = Ui::MessageBox("程序正在工作，如果现在退出，可能会丢失数据，请确认是否强制退出?",
                                MessageIcon::kQuestion, MessageButtons::kYesNo);
    if (answer != MessageAnswer::kYes) return false;
  }
  closed_ = true;
  if (in_tray_) {
    in_tray_ = false;
    UiLoop::Get().KillTimer(kTimerTrayIcon);
  }
  UiLoop::Get().KillTimer(kTimerCheck);
  // A running worker is abandoned; the process ends without waiting for it.
  DisconnectPhone();
  Settings::Global().SetInt("Settings", "Maximized", 0);
  UiLoop::Get().Quit();
  return true;
}

std::string MainFrame::StateJson() const {
  const ConnectionSettings& c = ConnectionSettingsInUse();
  View* view = View::Instance();
  const BackgroundCheckTexts* texts = CheckTexts();
  std::string tooltip;
  if (texts) {
    tooltip = std::string(shown_count_ > 0 ? texts->found : texts->nothing_found);
    // Only the first %i is replaced: with 3 messages shown, it becomes 3.
    if (const std::size_t at = tooltip.find("%i"); at != std::string::npos)
      tooltip.replace(at, 2, std::to_string(shown_count_));
  }
  // Port 0 gets the infrared label and an empty speed, while port 3 reads COM3. A page index
  // outside the table gives an empty key.
  nlohmann::json state = {
      {"busy", BusyFlag.load() != 0},
      {"page", view ? view->current_page() : 0},
      {"pageKey", view && view->current_page() >= 0 && view->current_page() < static_cast<int>(view->pages().size())
                      ? std::string(view->pages()[view->current_page()].key)
                      : std::string()},
      {"message", BusyFlag ? std::string("工作中...") : message_text_},
      {"status", StatusText()},
      {"phone", PhoneStatusText()},
      {"port", c.port == 0 ? std::string("红外线") : "COM" + std::to_string(c.port)},
      {"speed", c.port == 0 ? std::string() : std::to_string(c.baud_rate)},
      {"filePane", file_pane_column_},
      {"scrollbars", FilePaneHidden != 0},
      {"disconnectEnabled", BusyFlag == 0 && IsPhoneConnected()},
      {"inTray", in_tray_},
      {"trayIcon", TrayIconName(tray_icon_)},
      {"tooltip", tooltip},
      {"news", shown_count_},
      {"autoCheck", CheckPeriod()},
      {"checkTimer", check_timer_on_},
      {"dispatched", view ? view->dispatched() : 0},
  };
  return JsonText(state);
}

void MainFrame::PublishState() {
  std::string state = StateJson();
  // Comparing the whole text keeps the repeated idle calls from sending a state the shells already
  // have.
  if (state == last_state_) return;
  last_state_ = state;
  EventHub::Get().SetSticky("state", "state", state);
}

}  // namespace phonaria
