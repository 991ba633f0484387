/*
 * Keeps archive files and manifest entries in step for the backup areas. An area first asks
 * whether a path already holds its bytes, writes what differs, and at the end can drop the entries
 * it no longer wants. The functions change the session's manifest in memory and then call Commit,
 * whose failure is returned to the caller like a failed file write.
 */
#include "pages/backup/area_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/util/files.h"
#include "pages/backup/archive_hash.h"
#include "pages/backup/archive_names.h"

namespace phonaria {

namespace fs = std::filesystem;

bool ArchiveHasWhole(const BackupSession& session, const std::string& path) {
  const ArchiveEntry* entry = session.manifest.Find(path);
  // The entry's path is checked before it is joined onto the folder, so one with ".." is treated
  // as not held.
  if (!entry || !IsPlainRelativePath(entry->path)) return false;
  std::error_code error;
  const std::string local = session.folder + entry->path;
  // Looks at the path itself, so a symlink is not accepted as the file.
  const fs::file_status status = fs::symlink_status(local, error);
  if (error || !fs::is_regular_file(status)) return false;
  const auto size = fs::file_size(local, error);
  return !error && static_cast<long long>(size) == entry->size;
}

bool ArchiveHolds(const BackupSession& session, const std::string& path, std::span<const std::uint8_t> bytes) {
  const ArchiveEntry* entry = session.manifest.Find(path);
  // The bytes are hashed last, only once the listed size and the size on disk both match. The
  // file's own content is not read.
  return entry && entry->size == static_cast<long long>(bytes.size()) && ArchiveHasWhole(session, path) &&
         entry->sha256 == Sha256Hex(bytes);
}

bool WriteArchiveFile(BackupSession& session, ArchiveEntry entry, std::span<const std::uint8_t> bytes) {
  // Refused before a folder or file is created.
  if (!IsPlainRelativePath(entry.path)) return false;
  // Size and hash are taken from the bytes, replacing whatever the caller had set.
  entry.size = static_cast<long long>(bytes.size());
  entry.sha256 = Sha256Hex(bytes);
  const std::string local = session.folder + entry.path;
  std::error_code error;
  fs::create_directories(fs::path(local).parent_path(), error);
  // The file is whole on disk before the manifest names it.
  if (!WriteLocalFileWhole(local, bytes)) return false;
  session.manifest.Put(std::move(entry));
  return session.Commit();
}

ArchiveFileWrite PutArchiveFile(BackupSession& session, const std::string& area, const std::string& path,
                                std::span<const std::uint8_t> bytes) {
  const ArchiveEntry* held = session.manifest.Find(path);
  // Bytes held under another area are written again, which passes the entry to this area.
  if (held && held->area == area && ArchiveHolds(session, path, bytes)) return ArchiveFileWrite::kKept;
  ArchiveEntry entry;
  entry.area = area;
  entry.path = path;
  return WriteArchiveFile(session, std::move(entry), bytes) ? ArchiveFileWrite::kWritten : ArchiveFileWrite::kFailed;
}

bool DropOtherEntries(BackupSession& session, const std::string& area, const std::set<std::string>& keep) {
  std::vector<ArchiveEntry> entries;
  bool dropped = false;
  for (ArchiveEntry& entry : session.manifest.entries) {
    if (entry.area == area && !keep.count(entry.path)) {
      // An entry whose path is not plain leaves the manifest, but no file is removed for it.
      if (IsPlainRelativePath(entry.path)) {
        std::error_code error;
        fs::remove(session.folder + entry.path, error);
      }
      dropped = true;
      continue;
    }
    // Kept entries are moved out in their order, so the session's manifest must not be searched
    // until the new list is assigned below.
    entries.push_back(std::move(entry));
  }
  session.manifest.entries = std::move(entries);
  // With nothing dropped the manifest is not committed again, and the result is true.
  return !dropped || session.Commit();
}

}  // namespace phonaria
