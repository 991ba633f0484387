/*
 * Carries out the explorer's jobs over the phone link, each on the folder and entries it is given.
 * Jobs that change the phone finish, when they succeed, by reading the folder again through
 * BrowseFolder, and that reading travels back inside the TaskEnd. A TaskEnd without a reading
 * leaves the page's listing as it was. The jobs keep no state between them, but the link's current
 * folder is shared, so a job that relies on it enters its folder first.
 */
#include "pages/explorer/explorer_jobs.h"

#include <filesystem>
#include <system_error>

#include "app/ui.h"
#include "pages/explorer/explorer_names.h"
#include "pages/explorer/job_progress.h"
#include "pages/explorer/phone_transfers.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

// Runs `step` on the chosen files, then on the chosen folders, until one fails.
template <typename Step>
bool ForFilesThenFolders(const std::vector<FolderEntry>& chosen, Step step) {
  // Two passes over the same list: folder A, file b, folder C, file d are handled as b, d, A, C. A
  // false from step ends both passes, so if b fails, nothing after it is touched.
  for (bool folders : {false, true})
    for (const FolderEntry& entry : chosen)
      if ((entry.is_folder != 0) == folders && !step(entry)) return false;
  return true;
}

// Puts the failure in the status bar itself, so callers only have to return.
bool EnterFolder(PhoneLink& link, const std::string& folder) {
  if (link.ChangeFolder(WithTrailingBackslash(folder), false)) return true;
  SetStatusText("打开目录失败");
  return false;
}

}  // namespace

TaskEnd BrowseFolder(PhoneLink& link, const std::string& folder, bool create) {
  FolderReading reading;
  reading.folder = folder;
  // Read before the folder is entered, so the figures reach the page even when entering fails. A
  // missing figure becomes -1, which keeps "unknown" apart from a real 0.
  const MemoryInfo memory = link.ReadMemoryInfo().value_or(MemoryInfo{});
  reading.memory = {memory.total.value_or(-1), memory.free.value_or(-1)};
  if (!link.ChangeFolder(folder, create)) {
    SetStatusText("打开目录" + folder + "失败");
    return {Outcome::kKeep, std::move(reading)};
  }
  if (auto listed = link.ListFolder("", true)) {
    reading.entries = std::move(*listed);
    SetStatusText("");
  } else {
    // The result is still a redraw, showing the folder with no entries.
    SetStatusText("读取目录" + folder + "失败");
  }
  HidePhoneStoreFolder(folder, reading.entries);
  return {Outcome::kRedraw, std::move(reading)};
}

TaskEnd MakeFolder(PhoneLink& link, const std::string& folder, const std::string& name) {
  // Creating the name inside the folder entered first.
  if (link.ChangeFolder(WithTrailingBackslash(folder), false) && link.ChangeFolder(name, true))
    return BrowseFolder(link, folder);
  Ui::MessageBox("创建目录失败", MessageIcon::kWarning, MessageButtons::kOk);
  // Without a reading, the page redraws the listing it already has.
  return {Outcome::kRedraw, std::nullopt};
}

TaskEnd RenameEntry(PhoneLink& link, const std::string& folder, const std::string& from, const std::string& to) {
  auto [from_path, to_path] = RenamePaths(folder, from, to);
  if (link.RenameFile(from_path, to_path)) return BrowseFolder(link, folder);
  Ui::MessageBox("重命名失败", MessageIcon::kWarning, MessageButtons::kOk);
  return {Outcome::kRedraw, std::nullopt};
}

bool ConfirmFormat() {
  return Ui::MessageBox(
             "格式化操作将会清除手机中的所有文件，包括通讯录、\r\n日程、图片、铃声及电子书等文件，请确认是否继续?",
             MessageIcon::kQuestion, MessageButtons::kYesNo) == MessageAnswer::kYes;
}

TaskEnd FormatPhone(PhoneLink& link, const std::string& folder) {
  SetStatusText("正在格式化...");
  if (!link.FormatMemory()) {
    SetStatusText("格式化失败");
    return {};
  }
  SetStatusText("格式化成功");
  return BrowseFolder(link, folder);
}

TaskEnd DeleteEntries(PhoneLink& link, ProgressDialog* dialog, const std::string& folder,
                      const std::vector<FolderEntry>& chosen) {
  if (!EnterFolder(link, folder)) return {};
  const std::string inside = WithTrailingBackslash(folder);
  int done = 0;
  const bool ok = ForFilesThenFolders(chosen, [&](const FolderEntry& entry) {
    const bool deleted = DeletePhoneItem(&link, dialog, inside, entry.name, entry.is_folder != 0) != 0;
    // Counted before the result is returned, so the item that fails moves the progress too.
    Advance(dialog, ++done);
    return deleted;
  });
  return ok ? BrowseFolder(link, folder) : TaskEnd{};
}

void CopyEntriesToPc(PhoneLink& link, ProgressDialog* dialog, const std::string& folder,
                     const std::string& pc_folder, const std::vector<FolderEntry>& chosen) {
  std::error_code error;
  // The error_code form keeps a failure from throwing, and a folder that already exists is fine.
  // GetFiles depends on this call, as it deletes its destination beforehand.
  fs::create_directories(pc_folder, error);
  if (!EnterFolder(link, folder)) return;
  const std::string inside = WithTrailingBackslash(folder);
  int done = 0;
  ForFilesThenFolders(chosen, [&](const FolderEntry& entry) {
    const bool copied =
        CopyPhoneItemToPc(&link, dialog, inside, pc_folder, entry.name, entry.is_folder != 0, entry.size) != 0;
    Advance(dialog, ++done);
    return copied;
  });
}

TaskEnd CopyDroppedFiles(PhoneLink& link, ProgressDialog* dialog, const std::string& folder,
                         const std::vector<std::string>& paths) {
  const std::string target = WithTrailingBackslash(folder);
  int done = 0;
  for (const std::string& file : paths) {
    const fs::path path(file);
    std::error_code error;
    // Looks at a link itself and not at its target, so a link to a folder is not passed on as a
    // folder. A path that no longer exists is skipped and still counted, while a failed copy ends
    // the loop.
    const fs::file_status status = fs::symlink_status(path, error);
    if (!error && fs::exists(status) &&
        !CopyPcItemToPhone(&link, dialog, &target, path.parent_path().string() + "/", path.filename().string(),
                           fs::is_directory(status)))
      break;
    Advance(dialog, ++done);
  }
  return BrowseFolder(link, folder);
}

TaskEnd AddPcFiles(PhoneLink& link, ProgressDialog* dialog, const std::string& folder,
                   const std::vector<std::string>& paths) {
  // PutPcFile is given no phone folder, so the right one has to be current before the loop.
  if (!EnterFolder(link, folder)) return {};
  SetOperation(dialog, "添加文件...");
  int done = 0;
  for (const std::string& file : paths) {
    // Cancelling and a failed file both only leave the loop; the folder is read again either way,
    // so files that did arrive are listed.
    if (Cancelled(dialog)) break;
    ShowPath(dialog, file);
    Advance(dialog, ++done);
    const fs::path path(file);
    if (!PutPcFile(link, path.parent_path().string() + "/", path.filename().string())) break;
  }
  SetStatusText("");
  return BrowseFolder(link, folder);
}

// Skips what it cannot deliver (folders, names without a local form, unreadable or empty files)
// and goes on, where CopyEntriesToPc stops at the first failure. The result can therefore be
// shorter than the choice, or empty.
FetchedFiles FetchForOpening(PhoneLink& link, const std::string& folder, const std::string& local_folder,
                             const std::vector<FolderEntry>& chosen) {
  FetchedFiles fetched;
  if (!link.ChangeFolder(WithTrailingBackslash(folder), false)) return fetched;
  for (const FolderEntry& entry : chosen) {
    if (entry.is_folder) continue;
    std::optional<std::string> local = LocalNameFor(entry.name);
    if (!local) continue;
    std::optional<std::vector<std::uint8_t>> content = ReadPhoneFile(link, entry.name, entry.size);
    if (!content || content->size() == 0) continue;
    std::error_code error;
    fs::create_directories(local_folder, error);
    if (!WriteLocalFileWhole(local_folder + *local, *content)) continue;
    // The names are simply joined, so local_folder must end in "/": "/t/" and "a.jpg" give the
    // pair "/t/a.jpg" and "a.jpg".
    fetched.push_back({local_folder + *local, *local});
  }
  return fetched;
}

}  // namespace phonaria
