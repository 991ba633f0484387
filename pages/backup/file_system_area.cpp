#include "pages/backup/file_system_area.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "app/util/files.h"
#include "pages/backup/archive_hash.h"
#include "pages/backup/archive_names.h"
#include "phone/folder_walk.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

// A phone file as the walk found it: the names of the folders down to it, on the phone and
// in the archive, and its listing.
struct WalkedFile {
  std::vector<std::string> phone_folders;
  std::vector<std::string> local_folders;
  std::string local_name;
  FolderEntry entry;

  std::string PhonePath() const {
    std::string path;
    for (const std::string& folder : phone_folders) path += "\\" + folder;
    return path + "\\" + entry.name;
  }
  std::string LocalPath(std::string_view area) const {
    std::string path(area);
    for (const std::string& folder : local_folders) path += "/" + folder;
    return path + "/" + local_name;
  }
};

// Adds the files of a listing, and of the folders below it, to `files`. The link is in the
// listed folder and is back there at the end. A folder that cannot be walked ends the walk
// with its phone path in `failed`.
bool Collect(PhoneLink& link, const FolderEntryList& listing, std::vector<std::string>& phone_folders,
             std::vector<std::string>& local_folders, std::vector<WalkedFile>& files, std::string& failed) {
  std::vector<std::string> names;
  names.reserve(listing.size());
  for (const FolderEntry& entry : listing) names.push_back(entry.name);
  const std::vector<std::string> local = LocalNamesFor(names);
  for (std::size_t i = 0; i < listing.size(); ++i)
    if (!listing[i].is_folder) files.push_back({phone_folders, local_folders, local[i], listing[i]});
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (!listing[i].is_folder) continue;
    phone_folders.push_back(listing[i].name);
    local_folders.push_back(local[i]);
    const bool walked = InsideSubfolder(link, listing[i].name, [&](const FolderEntryList& inner) {
      return Collect(link, inner, phone_folders, local_folders, files, failed);
    });
    if (!walked && failed.empty())
      for (const std::string& folder : phone_folders) failed += "\\" + folder;
    phone_folders.pop_back();
    local_folders.pop_back();
    if (!walked) return false;
  }
  return true;
}

bool LocalFileHasSize(const std::string& path, long long size) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  return !error && fs::is_regular_file(status) && static_cast<long long>(fs::file_size(path, error)) == size && !error;
}

}  // namespace

std::string PhoneTimeText(const SystemTime& t) {
  if (!t.IsSet()) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

AreaResult FileSystemArea::Run(BackupSession& session) {
  AreaResult result;
  const std::string area(name());
  PhoneLink& link = session.link;

  std::vector<WalkedFile> files;
  {
    std::vector<std::string> phone_folders, local_folders;
    std::string failed;
    std::optional<FolderEntryList> root;
    if (link.ChangeFolder("\\", false)) root = link.ListFolder("", true);
    if (!root || !Collect(link, *root, phone_folders, local_folders, files, failed)) {
      // A phone without a file system, or a folder it will not list, leaves the area
      // incomplete; a phone that stopped answering ends the run.
      result.outcome = link.IsOpen() ? AreaOutcome::kIncomplete : AreaOutcome::kLinkLost;
      result.unreadable.push_back(failed.empty() ? "\\" : failed);
      return result;
    }
  }

  // What the archive holds already and may keep: same phone path, same local path, the
  // phone's listing unchanged, and the local file still of the size it was written with.
  std::vector<const WalkedFile*> to_read;
  std::set<std::string> kept_paths;
  BackupStatus status;
  status.area = area;
  for (const WalkedFile& file : files) {
    // By the archive path, unique per file even where a "\" inside phone names makes two
    // phone paths read alike.
    const ArchiveEntry* entry = session.manifest.Find(file.LocalPath(area));
    const std::string listed_time = PhoneTimeText(file.entry.modified);
    const bool listed = file.entry.size >= 0 || !listed_time.empty();
    if (entry && listed && entry->area == area && entry->phone_path == file.PhonePath() &&
        entry->phone_size == file.entry.size &&
        entry->phone_time == listed_time && LocalFileHasSize(session.folder + entry->path, entry->size)) {
      kept_paths.insert(entry->path);
      ++result.files_kept;
      continue;
    }
    to_read.push_back(&file);
    status.bytes_total += std::max(file.entry.size, 0LL);
  }
  status.files_total = static_cast<int>(to_read.size());

  // Entries of this area that are not kept leave the manifest before any file is written:
  // files gone from the phone, and those about to be read again.
  std::set<std::string> walked_paths;
  for (const WalkedFile& file : files) walked_paths.insert(file.LocalPath(area));
  std::vector<ArchiveEntry> entries;
  for (ArchiveEntry& entry : session.manifest.entries) {
    if (entry.area == area && !kept_paths.count(entry.path)) {
      if (!walked_paths.count(entry.path) && IsPlainRelativePath(entry.path)) {
        std::error_code error;
        fs::remove(session.folder + entry.path, error);
      }
      continue;
    }
    entries.push_back(std::move(entry));
  }
  session.manifest.entries = std::move(entries);
  if (!session.Commit()) {
    result.outcome = AreaOutcome::kWriteFailed;
    return result;
  }

  if (session.progress) session.progress->AreaStarted(status);
  FolderCursor cursor(link);
  for (const WalkedFile* file : to_read) {
    if (session.Cancelled()) {
      result.outcome = AreaOutcome::kCancelled;
      return result;
    }
    status.current = file->PhonePath();
    if (session.progress) session.progress->Update(status);
    std::optional<std::vector<std::uint8_t>> bytes;
    if (cursor.MoveTo(file->phone_folders)) bytes = ReadPhoneFile(link, file->entry.name, file->entry.size);
    if (!bytes) {
      if (!link.IsOpen()) {
        result.outcome = AreaOutcome::kLinkLost;
        return result;
      }
      result.unreadable.push_back(file->PhonePath());
    } else {
      ArchiveEntry entry;
      entry.area = area;
      entry.path = file->LocalPath(area);
      entry.size = static_cast<long long>(bytes->size());
      entry.sha256 = Sha256Hex(*bytes);
      entry.phone_path = file->PhonePath();
      entry.phone_size = file->entry.size;
      entry.phone_time = PhoneTimeText(file->entry.modified);
      const std::string local = session.folder + entry.path;
      std::error_code error;
      fs::create_directories(fs::path(local).parent_path(), error);
      // The file is whole on disk before the manifest names it.
      if (!WriteLocalFileWhole(local, *bytes)) {
        result.outcome = AreaOutcome::kWriteFailed;
        return result;
      }
      session.manifest.Put(std::move(entry));
      if (!session.Commit()) {
        result.outcome = AreaOutcome::kWriteFailed;
        return result;
      }
      ++result.files_read;
      result.bytes_read += static_cast<long long>(bytes->size());
    }
    ++status.files_done;
    status.bytes_done += std::max(file->entry.size, 0LL);
    status.current.clear();
    if (session.progress) session.progress->Update(status);
  }
  if (session.progress) session.progress->AreaFinished(status);
  result.outcome = result.unreadable.empty() ? AreaOutcome::kComplete : AreaOutcome::kIncomplete;
  return result;
}

}  // namespace phonaria
