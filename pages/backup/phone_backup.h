// A whole-phone backup into an archive folder: the phone's identity, then each area in
// turn, the manifest committed after every file so that a cancelled or cut run is resumed by
// the next run into the same folder. Used by phonaria-tool's "backup" and, later, the
// program's own backup command; neither shows anything from here.
#pragma once

#include <string>
#include <vector>

#include "formats/date_time.h"
#include "pages/backup/archive_manifest.h"
#include "pages/backup/backup_progress.h"

namespace phonaria {

class PhoneLink;

enum class BackupOutcome {
  kComplete,
  kIncomplete,   // every area ran, but some files could not be read
  kCancelled,
  kLinkLost,
  kWriteFailed,  // the archive folder could not be made or written
  kOtherPhone,   // the folder holds an archive of another phone (by IMEI)
  kNoIdentity,   // the phone did not tell its model or IMEI
};

struct BackupRequest {
  // An archive folder (one holding manifest.json) to bring up to date, or the folder in
  // which the archive folder is made (named by ArchiveFolderName), resumed when it exists.
  std::string folder;
  DateTime now;  // local time of the run: the archive's name and the manifest's times
};

struct BackupResult {
  BackupOutcome outcome = BackupOutcome::kComplete;
  std::string archive_folder;  // ending with "/"; empty when none was chosen
  int files_read = 0;
  long long bytes_read = 0;
  int files_kept = 0;
  std::vector<std::string> unreadable;  // phone paths
  std::vector<std::string> not_converted;  // archive paths with no PNG or MIDI copy made
};

BackupResult RunBackup(PhoneLink& link, const BackupRequest& request, BackupProgress* progress);

// The phone's answers to its identity queries (empty where it gave none); a backup keeps them
// in the manifest, a restore reads them before it plans.
PhoneIdentity ReadPhoneIdentity(PhoneLink& link);

// The data folder's "Backup/": where archives go when no folder is given.
std::string DefaultBackupFolder();

}  // namespace phonaria
