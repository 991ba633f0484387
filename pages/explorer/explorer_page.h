// The phone file manager page ("explorer"): the current phone folder as a small
// tree with its subfolders and a summary of folder and memory; its commands and
// jobs browse, create, rename, delete, format and copy files both ways. The
// file list pane (file_view.h) records the user's choices here and navigates to
// the page's commands.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/page.h"
#include "phone/folder_entry.h"

namespace phonaria {

class PhoneLink;
class ProgressDialog;

// Set by the "getfiles" job when its copies exist (the pane's drag out waits on it).
class GetFilesEvent {
 public:
  void Set();
  // True when set within the time-out.
  bool Wait(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

class ExplorerPage : public PageModule {
 public:
  ExplorerPage();

  void Render() override;

  // The page's HTML (without handing the entries to the pane).
  std::string PageHtml(bool online) const;

  // State shared with the list pane (UI thread, or the worker while a job runs).
  std::string current_path = "\\";         // no trailing "\" except for the root
  std::string argument;                     // "newfolder=" / "rename=" argument, escaped form
  std::string copy_destination;             // local folder ending with "/", empty when none pending
  FolderEntryList entries;
  std::vector<int> selection;               // indices into entries
  std::vector<std::string> dropped_files;   // local paths waiting for "ondrop"
  std::string dropped_folder;               // upload folder the dropped files live in
  std::shared_ptr<GetFilesEvent> get_files_event;
  int create_flag = 0;
  long long memory_total = -1;
  long long memory_free = -1;
  std::vector<std::string> pending_files;   // chosen in the "add" dialog

  // The program's explorer module, when it exists.
  static ExplorerPage* Instance();

 private:
  // Task bodies (worker thread). Each ends with the outcome of Browse or of its own end.
  Outcome Browse();
  Outcome TaskBrowse();
  Outcome TaskNewFolder();
  Outcome TaskRename();
  Outcome TaskFormat();
  Outcome JobDelete(ProgressDialog& dialog);
  Outcome JobDropCopy(ProgressDialog& dialog);
  Outcome JobAdd(ProgressDialog& dialog);
  Outcome JobCopyToPc(ProgressDialog& dialog, bool get_files);

  Reply RunAdd();
  Reply RunCopyToPc(bool get_files);
};

std::unique_ptr<PageModule> MakeExplorerPage();

// Recursive workers of the jobs, usable on any link (exposed for tests).
// Deletes a file, or a folder with everything in it, inside the link's current folder
// (`folder_path` is that folder's absolute phone path ending with "\").
int DeletePhoneItem(PhoneLink* link, ProgressDialog* dialog, const std::string& folder_path,
                    const std::string& name, bool folder);
// Copies a phone file or folder tree of the current phone folder (`phone_folder`,
// ending with "\") into the local folder `pc_folder` (ending with "/"). A file that
// cannot be read leaves no local file behind and asks Abort/Retry/Ignore.
int CopyPhoneItemToPc(PhoneLink* link, ProgressDialog* dialog, const std::string& phone_folder,
                      const std::string& pc_folder, const std::string& name, bool folder);
// Copies a local file or folder tree into the phone folder `phone_folder` (nullptr:
// the link's current folder).
int CopyPcItemToPhone(PhoneLink* link, ProgressDialog* dialog, const std::string* phone_folder,
                      const std::string& pc_folder, const std::string& name, bool directory);

// Writes a whole local file through a temporary file beside it, so that a failed write
// never leaves a truncated or partial file under `path`.
bool WriteLocalFileWhole(const std::string& path, std::span<const std::uint8_t> bytes);

// The Abort/Retry/Ignore question of the jobs (a warning box); replaceable for tests.
using JobQuestion = std::function<MessageAnswer(std::string_view text)>;
void SetJobQuestion(JobQuestion question);

}  // namespace phonaria
