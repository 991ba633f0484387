// Writing an archive back to a phone: the archive is checked against its manifest first (a
// damaged or missing file refuses the restore), then every chosen area says what it would
// write and what that replaces, the user is asked once, and the areas write in turn. Areas
// this phone does not hold (another model of the same generation) are skipped and named.
// Used by phonaria-tool's "restore" and the program's File menu; shows nothing itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pages/backup/backup_progress.h"
#include "pages/backup/restore_session.h"

namespace phonaria {

enum class RestoreOutcome {
  kComplete,         // every planned item of every chosen area written
  kRefused,          // done, but the phone refused items (listed per area)
  kCancelled,        // by the user, before or while writing
  kLinkLost,         // the phone stopped answering; the results say what was written
  kArchiveDamaged,   // files the manifest lists are damaged or missing (named); nothing written
  kNoArchive,        // no readable manifest in the folder
  kUnknownArea,      // an area key that is not one of RestoreAreaNames()
  kArchiveUnreadable,  // an area's archive file could not be read or understood
};

struct AreaPlan {
  std::string area;  // RestoreArea::name()
  RestorePlan plan;
};

struct AreaRestoreReport {
  std::string area;
  bool skipped = false;         // not supported by this phone, or nothing of it in the archive
  std::string skipped_because;  // as the area said it
  RestoreAreaResult result;
};

struct RestoreRequest {
  std::string folder;             // the archive folder (holding manifest.json)
  std::vector<std::string> areas; // keys of the areas to write; empty = every area
  // Shown every plan (supported or not) before anything is written; false cancels.
  std::function<bool(const std::vector<AreaPlan>& plans)> confirm;
};

struct RestoreResult {
  RestoreOutcome outcome = RestoreOutcome::kComplete;
  std::vector<std::string> damaged;   // archive paths, for kArchiveDamaged
  std::vector<AreaRestoreReport> areas;  // in the order they ran
};

// Every restore area's key, in the order they are written.
std::vector<std::string> RestoreAreaNames();

RestoreResult RunRestore(PhoneLink& link, const RestoreRequest& request, BackupProgress* progress);

}  // namespace phonaria
