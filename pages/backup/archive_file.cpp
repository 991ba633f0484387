/*
 * Stores bytes that an area has generated as one archive file, skipping the write when manifest
 * and disk already agree. Otherwise it writes the file, records it in the session's manifest and
 * commits, in that order.
 */
#include "pages/backup/archive_file.h"

#include <filesystem>
#include <system_error>

#include "app/util/files.h"
#include "pages/backup/archive_hash.h"

namespace phonaria {

namespace fs = std::filesystem;

ArchiveFileWrite PutArchiveFile(BackupSession& session, const std::string& area, const std::string& path,
                                std::span<const std::uint8_t> bytes) {
  const std::string sha256 = Sha256Hex(bytes);
  const auto size = static_cast<long long>(bytes.size());
  const std::string local = session.folder + path;
  std::error_code error;
  // Only the new bytes are hashed; the file on disk is checked for type and size. A symlink is not
  // followed and so does not count as held.
  if (const ArchiveEntry* entry = session.manifest.Find(path);
      entry && entry->area == area && entry->sha256 == sha256 && entry->size == size &&
      fs::is_regular_file(fs::symlink_status(local, error)) &&
      static_cast<long long>(fs::file_size(local, error)) == size && !error)
    return ArchiveFileWrite::kKept;
  fs::create_directories(fs::path(local).parent_path(), error);
  if (!WriteLocalFileWhole(local, bytes)) return ArchiveFileWrite::kFailed;
  ArchiveEntry entry;
  entry.area = area;
  entry.path = path;
  entry.size = size;
  entry.sha256 = sha256;
  // Reached only after a successful write, so a failed one leaves the earlier entry unchanged.
  session.manifest.Put(std::move(entry));
  return session.Commit() ? ArchiveFileWrite::kWritten : ArchiveFileWrite::kFailed;
}

}  // namespace phonaria
