// The steps every backup area takes with the archive's files: whether the archive holds
// given bytes at a path already, writing a file whole and then naming it in the manifest,
// and dropping what an area no longer holds.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "pages/backup/backup_session.h"

namespace phonaria {

// True when the manifest lists `path` with the hash of `bytes` and the file on disk still
// has the listed size: nothing needs writing.
bool ArchiveHolds(const BackupSession& session, const std::string& path, std::span<const std::uint8_t> bytes);

// True when the manifest lists `path` and the file on disk still has the listed size.
bool ArchiveHasWhole(const BackupSession& session, const std::string& path);

// Writes `bytes` at `entry.path` (through a temporary file renamed over it), fills in the
// entry's size and hash, puts it in the manifest and commits the manifest. False when the
// file or the manifest cannot be written.
bool WriteArchiveFile(BackupSession& session, ArchiveEntry entry, std::span<const std::uint8_t> bytes);

enum class ArchiveFileWrite {
  kWritten,
  kKept,    // the archive holds these bytes under this path already
  kFailed,  // the file or the manifest could not be written
};

// A file an area makes itself (a list, an export) at `path` of `area`: written as
// WriteArchiveFile does, or left as it is when the archive already holds exactly these bytes,
// so an update run rewrites only what changed.
ArchiveFileWrite PutArchiveFile(BackupSession& session, const std::string& area, const std::string& path,
                                std::span<const std::uint8_t> bytes);

// Removes from the manifest (and from disk) every entry of `area` whose path is not in
// `keep`, then commits the manifest. False when the manifest cannot be written.
bool DropOtherEntries(BackupSession& session, const std::string& area, const std::set<std::string>& keep);

}  // namespace phonaria
