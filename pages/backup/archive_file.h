// Writing one file an area makes itself (a list, an export) into the archive: whole, through
// a temporary file, entered into the manifest and committed; left as it is when the archive
// already holds exactly these bytes, so an update run rewrites only what changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pages/backup/backup_session.h"

namespace phonaria {

enum class ArchiveFileWrite {
  kWritten,
  kKept,    // the archive holds these bytes under this path already
  kFailed,  // the file or the manifest could not be written
};

// `path` is relative to the archive folder ("messages/sim.sml").
ArchiveFileWrite PutArchiveFile(BackupSession& session, const std::string& area, const std::string& path,
                                std::span<const std::uint8_t> bytes);

}  // namespace phonaria
