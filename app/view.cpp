/*
 * Routes internal addresses to the page modules and publishes the document they write. Navigate
 * hands an address to Dispatch, which finds the page, makes its module on first use, checks the
 * command, updates the shown page and runs it. Text gathers in writing_ on the UI thread;
 * PublishDocument copies it to published_ under the mutex, raises the version and announces it
 * through the event hub, so another thread can fetch a whole document while the next is being
 * written. While BusyFlag is set, no page command is started from here.
 */
#include "app/view.h"

#include <nlohmann/json.hpp>

#include "app/event_hub.h"
#include "app/main_frame.h"
#include "app/modal.h"
#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "formats/ascii_case.h"

namespace phonaria {

namespace {
View* instance = nullptr;

// Ends with the slash, so what follows the prefix begins directly with the page key.
constexpr std::string_view kAboutBlank = "about:blank/";
}  // namespace

View* View::Instance() { return instance; }

View::View(PageTable pages) : pages_(pages), modules_(pages.size()) {
  // The start page is the one last shown, found by its key where the settings name one (a
  // program with a page more keeps its place), else by its number. Only a page of the
  // toolbar can be the start page.
  const Settings& settings = Settings::Global();
  const int key_index = IndexOf(settings.GetString("Settings", "PageKey"));
  const int page = key_index >= 0 ? key_index : settings.GetInt("Settings", "Page", 0);
  // An empty table gives 0 as well, so current_page_ is not proof that such a page exists;
  // SaveCurrentPage tests the size for that reason.
  current_page_ = page >= 0 && page < static_cast<int>(pages_.size()) && !pages_[page].toolbar_text.empty() ? page : 0;
  instance = this;
}

void View::SaveCurrentPage() const {
  Settings::Global().SetInt("Settings", "Page", current_page_);
  if (current_page_ < static_cast<int>(pages_.size()))
    Settings::Global().SetString("Settings", "PageKey", std::string(pages_[current_page_].key));
}

View::~View() {
  SaveCurrentPage();
  // The modules go while `instance` is still set, so a module's destructor can still reach the
  // view.
  for (auto& module : modules_) module.reset();
  if (instance == this) instance = nullptr;
}

PageModule* View::ExistingModule(int index) const {
  return index >= 0 && index < static_cast<int>(modules_.size()) ? modules_[index].get() : nullptr;
}

PageModule* View::Module(int index) {
  if (index < 0 || index >= static_cast<int>(modules_.size())) return nullptr;
  if (!modules_[index]) {
    const PageEntry& entry = pages_[index];
    // A page without a factory gets a placeholder. The view owns the module until its own end and
    // modules_ never changes size, so pointers handed out stay valid until then.
    modules_[index] = entry.make ? entry.make() : MakePlaceholderPage(entry.title);
    if (modules_[index]) modules_[index]->AttachView(this);
  }
  return modules_[index].get();
}

bool View::IsShown(const PageModule* module) const {
  // The null test is needed: a shown page whose module was not made yet gives null, which would
  // equal a null argument.
  return module && ExistingModule(current_page_) == module;
}

int View::IndexOf(std::string_view key) const {
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
    if (pages_[i].key == key) return i;
  return -1;
}

void View::OnInitialUpdate() {
  // Dispatch touches the pane only when the page changes, and the navigation below goes to
  // current_page_ itself, so the start state is set here.
  if (!pages_.empty() && !pages_[current_page_].file_pane) HideFilePane();
  NavigateToPage(current_page_);
}

void View::HideFilePane() {
  // The flag is set even when there is no frame yet to carry out the change.
  FilePaneHidden = 1;
  if (MainFrame* frame = MainFrame::Instance()) frame->SetFilePaneColumn(false);
}

void View::ShowFilePane() {
  FilePaneHidden = 0;
  if (MainFrame* frame = MainFrame::Instance()) frame->SetFilePaneColumn(true);
}

void View::NavigateToPage(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  // Ends in "/", which Dispatch splits into the page key and an empty command.
  Navigate(std::string(kAboutBlank) + std::string(pages_[index].key) + "/");
}

void View::RunFileMenuCommand(std::string_view item) {
  const std::size_t slash = item.find('/');
  const int index = slash == std::string_view::npos ? -1 : IndexOf(item.substr(0, slash));
  const std::string_view command = slash == std::string_view::npos ? std::string_view() : item.substr(slash + 1);
  if (index >= 0 && !BusyFlag) {
    for (const FileMenuCommand& listed : pages_[index].file_menu) {
      if (listed.command != command) continue;
      // Unlike Dispatch this leaves current_page_ alone, and the module is made only once the
      // command is found in the list.
      if (PageModule* module = Module(index)) module->Run(command);
      break;
    }
  }
  ++dispatched_;
}

bool View::Navigate(std::string_view address, const std::optional<std::string>& post_data) {
  const bool cancelled = Dispatch(address, post_data);
  // Counted after Dispatch has returned, refused addresses included, so a higher count means the
  // dispatch is over.
  ++dispatched_;
  return cancelled;
}

bool View::Dispatch(std::string_view address_in, const std::optional<std::string>& post_data) {
  // Nothing starts while a command or task runs.
  if (BusyFlag) return true;
  // The address ends at its first byte of value 1.
  const std::string_view address = address_in.substr(0, address_in.find('\x01'));
  // Outside pages never open inside the view.
  if (address.starts_with("http://")) return true;
  if (!address.starts_with(kAboutBlank)) return false;
  const std::string_view rest = address.substr(kAboutBlank.size());
  auto run = [&post_data](PageModule* module, std::string_view command) {
    // The body is passed as a view into the caller's string, so it holds only for the length of
    // this call.
    module->Run(command, post_data ? std::string_view(*post_data) : std::string_view());
    return true;
  };
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
    // A root command is compared with the whole rest, case included even for a post, and runs
    // without changing the shown page.
    if (pages_[i].root_command.empty() || rest != pages_[i].root_command) continue;
    PageModule* module = Module(i);
    return module ? run(module, rest) : true;
  }
  // A form post names its page and command without regard to case (page keys and command
  // keys are lower case).
  std::string folded;
  if (post_data) {
    // `folded` lives outside this block because target and command are views into it until Run
    // returns.
    folded = std::string(rest);
    for (char& c : folded) c = AsciiLower(c);
  }
  const std::string_view target = post_data ? std::string_view(folded) : rest;
  const std::size_t slash = target.find('/');
  const int index = slash == std::string_view::npos ? -1 : IndexOf(target.substr(0, slash));
  // An unknown page lets the navigation proceed, while an unknown command of a known page is
  // cancelled below.
  if (index < 0) return false;
  const std::string_view command = target.substr(slash + 1);
  PageModule* module = Module(index);
  // Only a command of the page's own table does anything.
  if (!module || !module->Knows(command)) return true;
  // A hidden page runs its command and returns before current_page_ changes, so the page on screen
  // stays the shown one.
  if (pages_[index].hidden) return run(module, command);
  // Entering or leaving the page with the file pane shows or hides it.
  if (index != current_page_ && (pages_[index].file_pane || pages_[current_page_].file_pane)) {
    if (!pages_[current_page_].file_pane) {
      FilePaneHidden = 0;
    } else if (!FilePaneHidden) {
      HideFilePane();
    }
  }
  // Set before the command runs, so that IsShown already holds for the module while it works.
  current_page_ = index;
  return run(module, command);
}

int View::CheckingPage() const {
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
    if (pages_[i].background_check) return i;
  return -1;
}

const BackgroundCheckTexts* View::background_check() const {
  const int index = CheckingPage();
  return index < 0 ? nullptr : pages_[index].background_check;
}

bool View::RunBackgroundCheck() {
  const int index = CheckingPage();
  if (BusyFlag || index < 0) return false;
  auto* check = dynamic_cast<BackgroundCheck*>(Module(index));
  // dynamic_cast of a null pointer gives null, so this covers a missing module as well as one that
  // does not implement BackgroundCheck.
  if (!check) return false;
  // The lambda holds a plain pointer; the module behind it belongs to the view and lives as long
  // as the view does.
  Module(index)->Start([check] { return check->CheckInBackground(); });
  return true;
}

void View::ShowBackgroundNews() {
  const int index = CheckingPage();
  if (index < 0) return;
  // Taken through Navigate, so it is refused while busy and otherwise follows the rules of a
  // clicked address.
  Navigate(std::string(kAboutBlank) + std::string(pages_[index].key) + "/" +
           std::string(pages_[index].background_check->show_command));
}

std::string View::StatusTextFor(std::string_view text) {
  if (BusyFlag) return "工作中...";
  if (text.find("...") != std::string_view::npos) return "就绪";
  if (!text.starts_with(kAboutBlank)) return std::string(text);
  // Hovering must not create a module, hence ExistingModule.
  PageModule* current = ExistingModule(current_page_);
  if (!current) return {};
  const std::string_view rest = text.substr(kAboutBlank.size());
  const std::string_view key = pages_[current_page_].key;
  // Only addresses of the shown page get a label. The slash test keeps a key "ab" from matching
  // "abc/x".
  if (rest.starts_with(key) && rest.size() > key.size() && rest[key.size()] == '/')
    return current->Label(rest.substr(key.size() + 1)).value_or(std::string());
  return {};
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
      for (const PageEntry& entry : pages_)
        if (!entry.help_command.empty())
          Navigate(std::string(kAboutBlank) + std::string(entry.key) + "/" + std::string(entry.help_command));
      return;
    default:
      break;
  }
  if (id >= kCmdPageMenuFirst && id <= kCmdPageMenuLast && (id < kCmdAutoCheckFirst || id > kCmdAutoCheckFirst + 3)) {
    PageModule* current = ExistingModule(current_page_);
    if (!current || BusyFlag) return;
    current->RunMenuCommand(id);
  }
}

void View::WriteDocument(std::string_view html, bool reset) {
  if (reset) {
    // A reset uses up SavedScrollTop: -1 is replaced by the position last reported, so with 340
    // reported it becomes 340, while any other value becomes 0.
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
  // Without new text the version stays the same and nothing is announced, so idle calls cost next
  // to nothing.
  if (!writing_dirty_) return;
  writing_dirty_ = false;
  std::uint64_t version;
  {
    std::lock_guard lock(published_mutex_);
    // Copied, not moved: later writes without a reset append to the same text.
    published_ = writing_;
    version = ++version_;
  }
  // Sent after the lock is released, with the version taken under it, so a listener can call
  // PublishedDocument without waiting for this call.
  EventHub::Get().SetSticky("doc", "doc", JsonText({{"version", version}}));
}

std::pair<std::string, std::uint64_t> View::PublishedDocument() const {
  std::lock_guard lock(published_mutex_);
  // Both are read under one lock, so the version belongs to the text returned.
  return {published_, version_};
}

void View::CallPageScript(std::string_view name, std::optional<std::string_view> first,
                          std::optional<std::string_view> second) {
  // Text written so far goes out first, so the version sent with the script covers the document it
  // is meant to act on.
  PublishDocument();
  nlohmann::json args = nlohmann::json::array();
  if (first) {
    args.push_back(std::string(*first));
    // A second argument counts only together with a first, which keeps the positions in the array
    // right.
    if (second) args.push_back(std::string(*second));
  }
  std::uint64_t version;
  {
    std::lock_guard lock(published_mutex_);
    version = version_;
  }
  EventHub::Get().Broadcast("script", JsonText({{"name", std::string(name)}, {"args", args}, {"version", version}}));
}

}  // namespace phonaria
