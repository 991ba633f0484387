// The view: the document the pages write, the dispatch of internal addresses
// ("about:blank/" + page key + "/" + command) to the page modules of the page table, hover
// labels, page scripts, the tray's background check and the view's own commands.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_ids.h"
#include "app/page_module.h"
#include "app/page_table.h"

namespace phonaria {


class View {
 public:
  explicit View(PageTable pages);
  ~View();  // writes Settings/Page and deletes the modules
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // The program's one view (null before start-up / after exit).
  static View* Instance();

  // Start-up: hide the file pane unless the start page shows it, then navigate to it.
  void OnInitialUpdate();

  // The dispatcher. `address` is the internal address (e.g. "about:blank/<key>/<command>");
  // `post_data` is the urlencoded body of a form post (UTF-8 percent-encoded), if any; a
  // post's page key and command are matched without regard to case.
  // Returns true when the navigation was cancelled (handled or refused), false when it
  // would proceed (the shell then lets the browser follow it).
  bool Navigate(std::string_view address, const std::optional<std::string>& post_data = std::nullopt);
  void NavigateToPage(int index);
  // A page's command of the File menu, named key + "/" + command: runs beside the shown page
  // when the page's entry lists it (PageEntry::file_menu) and nothing is busy; counted as a
  // navigation.
  void RunFileMenuCommand(std::string_view item);

  // The label for the status bar's message pane while the pointer is over `address`.
  std::string StatusTextFor(std::string_view address);

  // The view's commands: copy, select all, refresh, print, help (FrameCommand) and the
  // pages' popup-menu commands (4000..4999 without the automatic check's 4100..4103).
  void OnCommand(int id);

  // The tray's automatic check: runs the checking page's work without changing the shown
  // page. False when busy or no page checks.
  bool RunBackgroundCheck();
  // The texts of the checking page; null when none checks.
  const BackgroundCheckTexts* background_check() const;
  // Shows the news the check found (the checking page's show command).
  void ShowBackgroundNews();

  PageTable pages() const { return pages_; }
  int current_page() const { return current_page_; }
  // Writes the shown page to the settings: its number (`[Settings] Page`) and its key.
  void SaveCurrentPage() const;
  // The module of a page, created on first use; null for an index outside the table.
  PageModule* Module(int index);
  // The module of a page when it exists.
  PageModule* ExistingModule(int index) const;
  bool IsShown(const PageModule* module) const;
  // The existing module of type T (a page looking for itself from its HTTP routes).
  template <typename T>
  T* FindModule() const {
    for (const auto& module : modules_)
      if (auto* found = dynamic_cast<T*>(module.get())) return found;
    return nullptr;
  }
  // Every navigation the dispatcher processed, counted (tests wait on it).
  std::uint64_t dispatched() const { return dispatched_; }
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

  // The file pane beside the view (pages with the file pane trait).
  void HideFilePane();
  void ShowFilePane();

 private:
  bool Dispatch(std::string_view address, const std::optional<std::string>& post_data);
  int IndexOf(std::string_view key) const;
  int CheckingPage() const;

  PageTable pages_;
  int current_page_ = 0;
  std::vector<std::unique_ptr<PageModule>> modules_;
  int reported_scroll_top_ = 0;
  std::uint64_t dispatched_ = 0;

  std::string writing_;        // document being written
  bool writing_dirty_ = false;
  mutable std::mutex published_mutex_;
  std::string published_;
  std::uint64_t version_ = 0;
};

}  // namespace phonaria
