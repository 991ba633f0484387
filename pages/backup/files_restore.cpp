#include "pages/backup/files_restore.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/util/files.h"
#include "formats/ascii_case.h"
#include "formats/byte_view.h"
#include "pages/backup/archive_names.h"
#include "pages/backup/file_system_area.h"
#include "phone/folder_walk.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

constexpr char kArea[] = "files";

// One archive file to write: its entry, and its phone path as folders and a name.
struct FileToWrite {
  const ArchiveEntry* entry = nullptr;
  std::vector<std::string> folders;
  std::string name;
  // False when the phone path cannot be taken apart into the names it was listed with: a
  // "\" inside a phone name reads as one more folder.
  bool names_known = true;
};

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The files of the area in the manifest's order. Only plain archive paths under files/ are
// read, and nothing goes into the phone's hidden store folder.
std::vector<FileToWrite> FilesToWrite(const Manifest& manifest) {
  std::vector<FileToWrite> files;
  const std::string prefix = std::string(kArea) + "/";
  for (const ArchiveEntry& entry : manifest.entries) {
    if (entry.area != kArea || entry.path.rfind(prefix, 0) != 0 || !IsPlainRelativePath(entry.path)) continue;
    if (entry.phone_path.size() < 2 || entry.phone_path[0] != '\\') continue;
    std::vector<std::string> names = Split(std::string_view(entry.phone_path).substr(1), '\\');
    if (EqualsNoCase(names.front(), "telecom") && names.size() > 1) continue;
    FileToWrite file;
    file.entry = &entry;
    const std::size_t local_depth = Split(entry.path, '/').size() - 1;
    file.names_known = names.size() == local_depth;
    for (const std::string& name : names) file.names_known = file.names_known && !name.empty();
    file.name = names.back();
    names.pop_back();
    file.folders = std::move(names);
    files.push_back(std::move(file));
  }
  return files;
}

std::string WhatOf(const FileToWrite& file) {
  return file.entry->phone_path + " (" + std::to_string(file.entry->size) + " bytes)";
}

// What the phone holds at the file's place, by its folder's listing; "" when it is free.
std::string Replaces(const FileToWrite& file, const FolderEntryList& listing) {
  for (const FolderEntry& entry : listing) {
    if (entry.name != file.name) continue;
    if (entry.is_folder) return "the folder " + file.entry->phone_path;
    std::string details;
    if (entry.size >= 0) details = std::to_string(entry.size) + " bytes";
    const std::string time = PhoneTimeText(entry.modified);
    if (!time.empty()) details += (details.empty() ? "" : ", ") + time;
    return file.entry->phone_path + (details.empty() ? "" : " (" + details + ")");
  }
  return "";
}

}  // namespace

RestorePlan FilesRestore::Plan(RestoreSession& session) {
  RestorePlan plan;
  const std::vector<FileToWrite> files = FilesToWrite(session.manifest);
  if (files.empty()) {
    plan.nothing_in_archive = true;
    return plan;
  }
  PhoneLink& link = session.link;
  if (!link.ChangeFolder("\\", false)) {
    plan.supported = false;
    plan.skipped_because = link.IsOpen() ? "this phone has no file system" : "the phone stopped answering";
    return plan;
  }
  // Each folder is listed once; a folder the phone does not have leaves its files' places free.
  std::map<std::vector<std::string>, FolderEntryList> listings;
  FolderCursor cursor(link);
  for (const FileToWrite& file : files) {
    if (!file.names_known || listings.count(file.folders)) continue;
    std::optional<FolderEntryList> listing;
    if (cursor.MoveTo(file.folders)) listing = link.ListFolder("", true);
    if (!link.IsOpen()) {
      plan.supported = false;
      plan.skipped_because = "the phone stopped answering";
      return plan;
    }
    listings[file.folders] = listing.value_or(FolderEntryList{});
  }
  for (const FileToWrite& file : files) {
    RestoreItem item;
    item.what = WhatOf(file);
    item.bytes = file.entry->size;
    if (file.names_known) item.replaces = Replaces(file, listings[file.folders]);
    plan.items.push_back(std::move(item));
  }
  return plan;
}

RestoreAreaResult FilesRestore::Run(RestoreSession& session, const RestorePlan& plan) {
  RestoreAreaResult result;
  PhoneLink& link = session.link;
  const std::vector<FileToWrite> files = FilesToWrite(session.manifest);
  BackupStatus status;
  status.area = kArea;
  status.files_total = static_cast<int>(files.size());
  for (const FileToWrite& file : files) status.bytes_total += file.entry->size;
  if (session.progress) session.progress->AreaStarted(status);

  FolderCursor cursor(link);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (session.Cancelled()) {
      result.outcome = RestoreAreaOutcome::kCancelled;
      return result;
    }
    const FileToWrite& file = files[i];
    const std::string what = i < plan.items.size() ? plan.items[i].what : WhatOf(file);
    status.current = file.entry->phone_path;
    if (session.progress) session.progress->Update(status);
    if (!file.names_known) {
      result.refused.push_back(what + ": a \\ in its name would be taken for a folder on the phone");
    } else {
      // The archive was checked before the restore began; a file that changed since is not
      // written in part.
      const std::optional<std::string> bytes = ReadFileCapped(session.folder + file.entry->path, kFileCopyCapacity);
      if (!bytes || static_cast<long long>(bytes->size()) != file.entry->size) {
        result.outcome = RestoreAreaOutcome::kArchiveUnreadable;
        return result;
      }
      const bool in_folder = cursor.MoveTo(file.folders, true);
      const bool put = in_folder && link.PutFile(file.name, BytesOf(*bytes), nullptr);
      if (!link.IsOpen()) {
        result.outcome = RestoreAreaOutcome::kLinkLost;
        return result;
      }
      if (put)
        result.written.push_back(what);
      else
        result.refused.push_back(what + (in_folder ? ": the phone refused it" : ": the phone would not make its folder"));
    }
    ++status.files_done;
    status.bytes_done += file.entry->size;
    status.current.clear();
    if (session.progress) session.progress->Update(status);
  }
  if (session.progress) session.progress->AreaFinished(status);
  result.outcome = result.refused.empty() ? RestoreAreaOutcome::kComplete : RestoreAreaOutcome::kRefused;
  return result;
}

}  // namespace phonaria
