// What one backup run gives each area of the phone it backs up: the link, the archive
// folder and its manifest, the progress sink; and what an area is. The areas run one after
// the other (see phone_backup.cpp); a later area is one more BackupArea there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/backup/archive_manifest.h"
#include "pages/backup/backup_progress.h"

namespace phonaria {

class PhoneLink;

struct BackupSession {
  PhoneLink& link;
  std::string folder;  // the archive folder, ending with "/"
  Manifest& manifest;
  BackupProgress* progress = nullptr;  // may be null

  // Writes the manifest as it stands (whole, through a temporary file).
  bool Commit() const { return WriteManifest(folder, manifest); }
  bool Cancelled() const { return progress && progress->CancelRequested(); }
};

enum class AreaOutcome {
  kComplete,     // everything of the area is in the archive
  kIncomplete,   // done, but some items could not be read (named in `unreadable`)
  kCancelled,    // stopped between items at the user's request
  kLinkLost,     // the phone stopped answering
  kWriteFailed,  // the archive folder could not be written
};

struct AreaResult {
  AreaOutcome outcome = AreaOutcome::kComplete;
  int files_read = 0;
  long long bytes_read = 0;
  int files_kept = 0;  // already in the archive, not read again
  std::vector<std::string> unreadable;  // phone paths
  // Archive paths a derived area (pictures, ringtones) could not make its copy of; the area
  // is complete all the same.
  std::vector<std::string> not_converted;
};

class BackupArea {
 public:
  virtual ~BackupArea() = default;
  // The area's key in the manifest and its folder in the archive.
  virtual std::string_view name() const = 0;
  // Brings the area's part of the archive up to date with the phone, committing the
  // manifest after each item written whole.
  virtual AreaResult Run(BackupSession& session) = 0;
};

}  // namespace phonaria
