/*
 * Copies and deletes files and folder trees over a phone link, depth first, with a question to the
 * user when a file step fails. Each function returns 1 to go on and 0 to stop, and a 0 from any
 * child ends the whole recursion. Ignore counts as 1, so a result of 1 does not prove that every
 * item was transferred. Cancellation is checked before an item's work starts, not in the middle of
 * a file.
 */
#include "pages/explorer/phone_transfers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "app/ui.h"
#include "app/util/files.h"
#include "pages/explorer/explorer_names.h"
#include "pages/explorer/job_progress.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

// Holds the one question shared by all transfers; the message box stands until SetJobQuestion
// replaces it.
JobQuestion& Question() {
  static JobQuestion question = [](std::string_view text) {
    return Ui::MessageBox(text, MessageIcon::kWarning, MessageButtons::kAbortRetryIgnore);
  };
  return question;
}

// Repeats `step` while the user answers Retry to the question `failure`: 1 when it
// succeeded or was ignored, 0 on Abort.
template <typename Step>
int WithRetry(const std::string& failure, Step step) {
  // The step runs at least once, and again only on Retry. Any answer other than Ignore or Retry
  // stops the job.
  for (;;) {
    if (step()) return 1;
    const MessageAnswer answer = Question()(failure);
    if (answer == MessageAnswer::kIgnore) return 1;
    if (answer != MessageAnswer::kRetry) return 0;
  }
}

}  // namespace

void SetJobQuestion(JobQuestion question) {
  // An empty function is ignored, because calling it in WithRetry would throw.
  if (question) Question() = std::move(question);
}

int DeletePhoneItem(PhoneLink* link, ProgressDialog* dialog, const std::string& folder_path, const std::string& name,
                    bool folder) {
  if (folder) {
    // Its files, then its subfolders, then the folder itself, now empty.
    const std::string inner = folder_path + name + "\\";
    if (!VisitSubfolder(*link, name, [&](const FolderEntry& entry) {
          return DeletePhoneItem(link, dialog, inner, entry.name, entry.is_folder != 0) != 0;
        }))
      return 0;
    // The emptied folder is deleted by the same call as a file, so it gets the same progress text,
    // cancel check and question.
    return DeletePhoneItem(link, dialog, folder_path, name, false);
  }
  SetOperation(dialog, "删除文件...");
  ShowPath(dialog, folder_path + name + " ...");
  if (Cancelled(dialog)) return 0;
  return WithRetry("删除文件失败\r\n" + folder_path + name, [&] { return link->DeleteFile(name); });
}

int CopyPhoneItemToPc(PhoneLink* link, ProgressDialog* dialog, const std::string& phone_folder,
                      const std::string& pc_folder, const std::string& name, bool folder, long long listed_size) {
  std::optional<std::string> local = LocalNameFor(name);
  if (folder) {
    // A folder without a usable local name stops the copy without a question, while a file in that
    // case fails inside WithRetry, where Ignore can skip it.
    if (!local) return 0;
    const std::string inner_pc = pc_folder + *local + "/";
    std::error_code error;
    fs::create_directories(inner_pc, error);
    // The result of create_directories is not used: what counts is that the folder exists now, so
    // one left from an earlier copy is accepted.
    if (!fs::is_directory(inner_pc, error)) return 0;
    const std::string inner_phone = phone_folder + name + "\\";
    if (!VisitSubfolder(*link, name, [&](const FolderEntry& entry) {
          return CopyPhoneItemToPc(link, dialog, inner_phone, inner_pc, entry.name, entry.is_folder != 0, entry.size) != 0;
        }))
      return 0;
    return 1;
  }
  ShowPath(dialog, phone_folder + name + " ...");
  SetOperation(dialog, "拷贝文件...");
  if (Cancelled(dialog)) return 0;
  return WithRetry("拷贝文件失败\r\n" + phone_folder + name, [&] {
    if (!local) return false;
    // Only a whole file reaches the PC; a failed read leaves any local file untouched.
    std::optional<std::vector<std::uint8_t>> content = ReadPhoneFile(*link, name, listed_size);
    return content && WriteLocalFileWhole(pc_folder + *local, *content);
  });
}

int PutPcFile(PhoneLink& link, const std::string& pc_folder, const std::string& name) {
  const std::string pc_path = pc_folder + name;
  return WithRetry("拷贝文件失败\r\n" + pc_path, [&] {
    // The file is mapped anew on each try, so a Retry sees a file that has since been changed or
    // released.
    MappedFile mapped = MapFileReadOnly(pc_path);
    if (mapped) return link.PutFile(name, mapped.bytes(), nullptr);
    // An empty file cannot be mapped: it is put with no data.
    std::error_code error;
    return fs::is_regular_file(pc_path, error) && fs::file_size(pc_path, error) == 0 && !error &&
           link.PutFile(name, {}, nullptr);
  });
}

int CopyPcItemToPhone(PhoneLink* link, ProgressDialog* dialog, const std::string* phone_folder,
                      const std::string& pc_folder, const std::string& name, bool directory) {
  ShowPath(dialog, pc_folder + name);
  SetOperation(dialog, "拷贝文件...");
  if (Cancelled(dialog)) return 0;
  // Without a phone_folder the link is taken to stand in the right folder already, and no change
  // is made.
  if (phone_folder && !link->ChangeFolder(*phone_folder, true)) return 0;
  if (!directory) return PutPcFile(*link, pc_folder, name);
  const std::string pc_path = pc_folder + name + "/";
  const std::string phone_path = (phone_folder ? *phone_folder : std::string()) + name + "\\";
  // A given phone_folder leads to an absolute path, a null one to a step into `name` from the
  // current folder.
  if (!link->ChangeFolder(phone_folder ? phone_path : name, true)) return 0;
  std::vector<std::pair<std::string, bool>> children;
  std::error_code error;
  // A symbolic link to a directory is not listed as a directory, so the recursion does not follow
  // it and cannot loop.
  for (fs::directory_iterator it(pc_path, error), end; !error && it != end; it.increment(error))
    children.emplace_back(it->path().filename().string(), it->is_directory(error) && !it->is_symlink(error));
  if (error) return 0;
  // Directory iteration has no fixed order; sorting by name makes every run send the children
  // alike.
  std::sort(children.begin(), children.end());
  // After a subfolder the link stands inside it: the next file names its folder again.
  bool after_folder = false;
  for (const auto& [child, is_dir] : children) {
    // With a phone_folder given and children a.txt, b (a folder) and c.txt, a.txt gets nullptr
    // because the link is already in phone_path. Both b and c.txt get phone_path, the latter
    // because copying b moved the link.
    const std::string* folder = is_dir || after_folder ? (phone_folder ? &phone_path : nullptr) : nullptr;
    after_folder = after_folder || is_dir;
    if (!CopyPcItemToPhone(link, dialog, folder, pc_path, child, is_dir)) return 0;
  }
  return 1;
}

}  // namespace phonaria
