// The view: the document the pages write, the dispatch of internal addresses
// ("about:blank/" + page key + "/" + command) to the nine page modules, hover labels,
// page scripts and the view's own commands.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/page_module.h"

namespace phonaria {

inline constexpr int kPageCount = 9;
inline constexpr std::array<std::string_view, kPageCount> PageKeys = {
    "info", "sms", "logo", "ringtone", "vcard", "vcalendar", "ebook", "explorer", "help"};
inline constexpr int kExplorerPage = 7;

// Command ids of the view and the frame.
enum ViewCommand : int {
  kCmdPageFirst = 3000,        // 3000 + page index
  kCmdCopy = 57634,
  kCmdSelectAll = 57642,
  kCmdRefresh = 32777,
  kCmdPrint = 57607,
  kCmdHelp = 57670,
  kCmdAutoCheckFirst = 4100,   // 4100..4103
  kCmdExit = 57665,
  kCmdDisconnect = 147,
  kCmdCheckSms = 2304,
  kCmdClose = 2305,
};

class View {
 public:
  View();
  ~View();  // writes Settings/Page and deletes the modules
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // The program's one view (null before start-up / after exit).
  static View* Instance();

  // Start-up: hide the file pane unless the explorer is the start page, then navigate to it.
  void OnInitialUpdate();

  // The dispatcher. `address` is the internal address (e.g. "about:blank/info/read");
  // `post_data` is the urlencoded body of a form post (UTF-8 percent-encoded), if any.
  // Returns true when the navigation was cancelled (handled or refused), false when it
  // would proceed (the shell then lets the browser follow it).
  bool Navigate(std::string_view address, const std::optional<std::string>& post_data = std::nullopt);
  void NavigateToPage(int command_id);

  // The label for the status bar's message pane while the pointer is over `address`.
  std::string StatusTextFor(std::string_view address);

  // The view's commands (57634, 57642, 32777, 57607, 57670, 4100..4103, 4000..4999).
  void OnCommand(int id);

  int current_page() const { return current_page_; }
  PageModule* module(int index) const;
  // The post data of the form post being dispatched (empty outside a dispatch).
  const std::string& post_data() const { return post_data_; }
  // Scroll position of the view as last reported by the shell.
  void set_reported_scroll_top(int top) { reported_scroll_top_ = top; }

  // Document (UI thread).
  void WriteDocument(std::string_view html, bool reset);
  void EndDocument();
  void CallPageScript(std::string_view name, std::optional<std::string_view> first,
                      std::optional<std::string_view> second);
  // Publishes the document being written if it changed; called at idle time.
  void PublishDocument();
  // The published document (thread-safe copy) and its version.
  std::pair<std::string, std::uint64_t> PublishedDocument() const;

  // Completion of a page task (the "WM_PAGE_TASK_DONE" message).
  void OnPageTaskDone(int result, PageModule* module);

  // Hook for the file pane; the frame installs it (explorer page shows/hides it).
  void HideFilePane();
  void ShowFilePane();

 private:
  void SettingsForm(const std::string& post);
  void SystemFolderPicker();

  int current_page_ = 0;
  std::array<std::unique_ptr<PageModule>, kPageCount> modules_;
  std::string post_data_;
  int reported_scroll_top_ = 0;

  std::string writing_;        // document being written
  bool writing_dirty_ = false;
  mutable std::mutex published_mutex_;
  std::string published_;
  std::uint64_t version_ = 0;
};

}  // namespace phonaria
