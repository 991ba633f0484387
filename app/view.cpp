#include "app/view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "app/event_hub.h"
#include "app/file_dialog.h"
#include "app/main_frame.h"
#include "app/modal.h"
#include "app/page_registry.h"
#include "app/phone_seam.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/ui.h"
#include "app/ui_loop.h"

namespace phonaria {

namespace {
View* instance = nullptr;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The decimal number that follows `key` in `text` (0 when none).
int NumberAfter(const std::string& text, std::string_view key) {
  size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  return std::atoi(text.c_str() + at + key.size());
}

constexpr std::string_view kAboutBlank = "about:blank/";
}  // namespace

View* View::Instance() { return instance; }

View::View() {
  Settings& settings = Settings::Global();
  ConnectionState& c = Connection();
  c.Port = settings.GetInt("Settings", "Port", 1);
  c.BaudRate = settings.GetInt("Settings", "BaudRate", 115200);
  c.DTR = settings.GetInt("Settings", "DTR", 0);
  c.DisableExtension = settings.GetInt("Settings", "DisableExtension", 0);
  c.DisconnectOnError = settings.GetInt("Settings", "DisconnectOnError", 1);
  int page = settings.GetInt("Settings", "Page", 0);
  current_page_ = page >= 0 && page < kPageCount ? page : 0;
  instance = this;
}

View::~View() {
  Settings::Global().SetInt("Settings", "Page", current_page_);
  for (auto& module : modules_) module.reset();
  if (instance == this) instance = nullptr;
}

PageModule* View::module(int index) const {
  return index >= 0 && index < kPageCount ? modules_[index].get() : nullptr;
}

void View::OnInitialUpdate() {
  if (current_page_ != kExplorerPage) HideFilePane();
  NavigateToPage(kCmdPageFirst + current_page_);
}

void View::HideFilePane() {
  FilePaneHidden = 1;
  if (MainFrame* frame = MainFrame::Instance()) frame->SetFilePaneColumn(false);
}

void View::ShowFilePane() {
  if (MainFrame* frame = MainFrame::Instance()) frame->SetFilePaneColumn(true);
}

void View::NavigateToPage(int command_id) {
  int index = command_id - kCmdPageFirst;
  if (index < 0 || index >= kPageCount) return;
  Navigate(std::string(kAboutBlank) + std::string(PageKeys[index]) + "/");
}

bool View::Navigate(std::string_view address_in, const std::optional<std::string>& post_data) {
  // 1. Nothing starts while a command or task runs.
  if (BusyFlag) return true;
  // 2. The connection-settings form.
  if (post_data && StartsWithNoCase(address_in, "about:blank/info/setport")) {
    SettingsForm(*post_data);
    return true;
  }
  // 3. The address ends at its first byte of value 1.
  std::string_view address = address_in.substr(0, address_in.find('\x01'));
  // 4. Outside pages never open inside the view.
  if (StartsWith(address, "http://")) return true;
  if (StartsWith(address, kAboutBlank)) {
    std::string_view rest = address.substr(kAboutBlank.size());
    for (int i = 0; i < kPageCount; ++i) {
      std::string_view key = PageKeys[i];
      if (!StartsWith(rest, key) || rest.size() <= key.size() || rest[key.size()] != '/') continue;
      std::string command(rest.substr(key.size() + 1));
      // Entering or leaving the explorer shows or hides its file pane.
      // The silent SMS check leaves the page and its pane as they are.
      const bool silent_check = i == 1 && EqualsNoCase(command, "read=check");
      if (!silent_check && i != current_page_ && (i == kExplorerPage || current_page_ == kExplorerPage)) {
        if (current_page_ != kExplorerPage) {
          FilePaneHidden = 0;
        } else if (!FilePaneHidden) {
          HideFilePane();
        }
      }
      if (!silent_check) current_page_ = i;
      if (!modules_[i]) modules_[i] = CreatePageModule(i, this);
      BusyFlag = 1;
      post_data_ = post_data.value_or(std::string());
      if (modules_[i]) {
        modules_[i]->Command(command, true);
      } else {
        BusyFlag = 0;
      }
      post_data_.clear();
      return true;
    }
    if (TestHooksEnabled() && StartsWith(rest, "test/")) {
      if (PageModule* hooks = TestHooksPage()) {
        if (!hooks->view()) hooks->AttachView(this);
        BusyFlag = 1;
        hooks->Command(rest.substr(5), true);
        return true;
      }
    }
    if (rest == "settings=systemfolder") {
      SystemFolderPicker();
      return true;
    }
  }
  return false;
}

void View::SettingsForm(const std::string& post) {
  ConnectionState& c = Connection();
  Settings& settings = Settings::Global();
  int disable_extension = 0;
  if (post.find("EXT") != std::string::npos) {
    int answer = Ui::MessageBox(
        "如果禁止使用扩展指令，软件将不能使用通讯录、文件管理等功能，请确认是否继续？",
        MbIcon::Question, MbButtons::YesNo);
    if (answer != MbYes) {
      // Nothing changes, in memory or in the settings file; the form shows the old values.
      OnCommand(kCmdRefresh);
      return;
    }
    disable_extension = 1;
  }
  c.DisableExtension = disable_extension;
  settings.SetInt("Settings", "DisableExtension", c.DisableExtension);
  c.Port = 0;
  if (post.find("portnum=COM") != std::string::npos) c.Port = NumberAfter(post, "portnum=COM");
  settings.SetInt("Settings", "Port", c.Port);
  if (post.find("baudrate=") != std::string::npos) {
    c.BaudRate = NumberAfter(post, "baudrate=");
    settings.SetInt("Settings", "BaudRate", c.BaudRate);
  }
  c.DTR = post.find("DTR") != std::string::npos ? 1 : 0;
  settings.SetInt("Settings", "DTR", c.DTR);
  c.DisconnectOnError = post.find("DOE") != std::string::npos ? 1 : 0;
  settings.SetInt("Settings", "DisconnectOnError", c.DisconnectOnError);
  DisconnectPhoneIfOpen();
  Ui::MessageBox("连接参数已更改成功。", MbIcon::Information, MbButtons::Ok);
}

void View::SystemFolderPicker() {
  std::string folder = SystemFolder();
  if (!BrowseForFolder("选择系统所在目录", folder)) return;
  if (folder.empty() || folder.back() != '/') folder += '/';
  Settings::Global().SetString("Settings", "SystemFolder", folder);
  Ui::MessageBox("系统目录已更改到:\r\n" + folder + "\r\n重新启动本程序后生效。",
                 MbIcon::Information, MbButtons::Ok);
}

std::string View::StatusTextFor(std::string_view text) {
  if (BusyFlag) return "工作中...";
  if (text.find("...") != std::string_view::npos) return "就绪";
  PageModule* current = module(current_page_);
  if (current && StartsWith(text, kAboutBlank)) {
    std::string_view rest = text.substr(kAboutBlank.size());
    std::string_view key = PageKeys[current_page_];
    if (StartsWith(rest, key) && rest.size() > key.size() && rest[key.size()] == '/')
      return current->Command(rest.substr(key.size() + 1), false).value_or(std::string());
    return {};
  }
  return std::string(text);
}

void View::OnCommand(int id) {
  switch (id) {
    case kCmdCopy:
      EventHub::Get().Broadcast("browser", R"({"action":"copy"})");
      return;
    case kCmdSelectAll:
      EventHub::Get().Broadcast("browser", R"({"action":"selectall"})");
      return;
    case kCmdRefresh:
      EventHub::Get().Broadcast("browser", R"({"action":"refresh"})");
      return;
    case kCmdPrint:
      EventHub::Get().Broadcast("browser", R"({"action":"print"})");
      return;
    case kCmdHelp:
      Navigate("about:blank/help/version");
      return;
    default:
      break;
  }
  if (id >= kCmdAutoCheckFirst && id <= kCmdAutoCheckFirst + 3) {
    static constexpr int kPeriods[] = {0, 1, 5, 30};
    Settings::Global().SetInt("SMS", "AutoCheckPeriod", kPeriods[id - kCmdAutoCheckFirst]);
    if (MainFrame* frame = MainFrame::Instance()) frame->RestartSmsCheckTimer();
    return;
  }
  if (id >= 4000 && id <= 4999) {
    PageModule* current = module(current_page_);
    if (!current) return;
    BusyFlag = 1;
    current->OnMenuCommand(id);
  }
}

void View::WriteDocument(std::string_view html, bool reset) {
  if (reset) {
    int taken = SavedScrollTop;
    SavedScrollTop = 0;
    if (taken == -1) SavedScrollTop = reported_scroll_top_;
    writing_.clear();
  }
  writing_.append(html);
  writing_dirty_ = true;
}

void View::EndDocument() { PublishDocument(); }

void View::PublishDocument() {
  if (!writing_dirty_) return;
  writing_dirty_ = false;
  std::uint64_t version;
  {
    std::lock_guard lock(published_mutex_);
    published_ = writing_;
    version = ++version_;
  }
  EventHub::Get().SetSticky("doc", "doc", JsonText({{"version", version}}));
}

std::pair<std::string, std::uint64_t> View::PublishedDocument() const {
  std::lock_guard lock(published_mutex_);
  return {published_, version_};
}

void View::CallPageScript(std::string_view name, std::optional<std::string_view> first,
                          std::optional<std::string_view> second) {
  PublishDocument();
  nlohmann::json args = nlohmann::json::array();
  if (first) {
    args.push_back(std::string(*first));
    if (second) args.push_back(std::string(*second));
  }
  std::uint64_t version;
  {
    std::lock_guard lock(published_mutex_);
    version = version_;
  }
  EventHub::Get().Broadcast("script", JsonText({{"name", std::string(name)}, {"args", args}, {"version", version}}));
}

void View::OnPageTaskDone(int result, PageModule* module) {
  if (PageModule* current = this->module(current_page_)) {
    current->OnTaskDone(result, module);
  } else {
    BusyFlag = 0;
  }
}

}  // namespace phonaria
