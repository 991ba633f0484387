// What a restore gives each area it writes back to the phone, and what such an area is.
// A restore checks the archive first, then asks every chosen area what it would write and
// what that replaces on the phone (Plan, which writes nothing), asks the user once, and then
// runs the areas in turn (see phone_restore.h). Areas write through the same link operations
// the pages use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/backup/archive_manifest.h"
#include "pages/backup/backup_progress.h"

namespace phonaria {

class PhoneLink;

struct RestoreSession {
  PhoneLink& link;
  std::string folder;        // the archive folder, ending with "/"
  const Manifest& manifest;  // checked against the archive's files before any area runs
  BackupProgress* progress = nullptr;  // may be null; the same figures a backup shows

  bool Cancelled() const { return progress && progress->CancelRequested(); }
};

// One thing a restore writes: what it is, and what the phone holds there now.
struct RestoreItem {
  std::string what;      // shown to the user, e.g. "\Bitmap\logo.bmp (2310 bytes)"
  std::string replaces;  // what it overwrites on the phone; "" when the place is free
  long long bytes = 0;   // for the progress figures
};

struct RestorePlan {
  bool supported = true;        // false: this phone does not hold the area (another model)
  std::string skipped_because;  // said when not supported
  bool nothing_in_archive = false;  // the archive holds nothing of the area
  std::vector<RestoreItem> items;
  std::string note;  // said with the plan, e.g. how much room the phone has; "" when nothing
};

enum class RestoreAreaOutcome {
  kComplete,  // every planned item written
  kRefused,   // done, but the phone refused some items (named in `refused`)
  kCancelled, // stopped between items at the user's request
  kLinkLost,  // the phone stopped answering; `written` says how far it got
  kArchiveUnreadable,  // an archive file of the area could not be read or understood
};

struct RestoreAreaResult {
  RestoreAreaOutcome outcome = RestoreAreaOutcome::kComplete;
  std::vector<std::string> written;  // RestoreItem::what of each item written, in order
  std::vector<std::string> refused;  // RestoreItem::what of each refused item, with the reason
};

class RestoreArea {
 public:
  virtual ~RestoreArea() = default;
  // The area's key as chosen on the command line ("--only files,messages") and by the dialog:
  // "files", "objects", "address-book", "phonebooks", "calendar", "messages".
  virtual std::string_view name() const = 0;
  // Reads what the phone holds where the archive's items would go; writes nothing.
  virtual RestorePlan Plan(RestoreSession& session) = 0;
  // Writes the planned items, checking Cancelled() between them.
  virtual RestoreAreaResult Run(RestoreSession& session, const RestorePlan& plan) = 0;
};

}  // namespace phonaria
