// The phone file manager page ("explorer"): the current phone folder as a small tree with
// its subfolders and a summary of folder and memory (explorer_view.h); its commands
// (explorer_commands.cpp) browse, create, rename, delete, format, open and copy files both
// ways as tasks and jobs (explorer_jobs.h). The page owns the listing the file list pane
// (file_view.h) draws and chooses from (explorer_listing.h); the pane records its choices
// there and navigates to the page's commands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/page.h"
#include "pages/explorer/explorer_jobs.h"
#include "pages/explorer/explorer_listing.h"
#include "pages/explorer/explorer_view.h"

namespace phonaria {

class ExplorerPage : public PageModule {
 public:
  ExplorerPage();

  std::string Document() const override;

  // The phone folder the page shows: "\" at the start, no trailing "\" except for the root.
  const std::string& current_path() const { return current_path_; }
  // The listing the pane draws, and where it leaves its choices (UI thread).
  ExplorerListing& listing() { return listing_; }

  // The program's explorer module, when it exists.
  static ExplorerPage* Instance();

 protected:
  // The shown page has the file pane beside it, listing what the page lists.
  void OnPublished() override;

 private:
  // Command handlers (explorer_commands.cpp), on the UI thread. They take what their work
  // needs from the page when they run; the work runs on the worker with those values.
  Reply ReadFolder(bool create);
  Reply NewFolder(std::string_view name);
  Reply Rename(std::string_view names);
  Reply Format();
  Reply Delete();
  Reply DropCopy();
  Reply Add();
  Reply CopyToPc();
  Reply GetFiles();
  Reply Open();

  // A job in the progress dialog on the phone: its caption and range are shown before the
  // phone is reached; when it cannot be, the job ends leaving the page as it is.
  Reply PhoneJob(std::string_view caption, int items, std::function<TaskEnd(PhoneLink&, ProgressDialog&)> body);
  // The end of a task or job, on the UI thread: the folder as read again at its end, when it
  // was, becomes the page's listing and memory figures.
  Outcome Take(TaskEnd end);

  std::string current_path_ = "\\";
  ExplorerListing listing_;
  PhoneMemory memory_;
};

std::unique_ptr<PageModule> MakeExplorerPage();

}  // namespace phonaria
