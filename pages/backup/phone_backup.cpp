/*
 * Runs a whole backup: identifies the phone, finds or creates the archive folder, then lets one
 * area after another add its part. The areas share one session and one manifest, which is
 * committed before the first area and again after each area that completes. Some areas build on
 * what earlier ones archived, so their order matters. An incomplete area does not stop the run; a
 * cancel, a lost link or a failed write does.
 */
#include "pages/backup/phone_backup.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/settings/settings.h"
#include "pages/backup/archive_manifest.h"
#include "pages/backup/archive_names.h"
#include "pages/backup/backup_session.h"
#include "pages/backup/calendar_area.h"
#include "pages/backup/contacts_area.h"
#include "pages/backup/file_system_area.h"
#include "pages/backup/messages_area.h"
#include "pages/backup/objects_area.h"
#include "pages/backup/pictures_area.h"
#include "pages/backup/ringtones_area.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

std::string IsoTime(const DateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

BackupOutcome Outcome(AreaOutcome outcome) {
  switch (outcome) {
    case AreaOutcome::kComplete: return BackupOutcome::kComplete;
    case AreaOutcome::kIncomplete: return BackupOutcome::kIncomplete;
    case AreaOutcome::kCancelled: return BackupOutcome::kCancelled;
    case AreaOutcome::kLinkLost: return BackupOutcome::kLinkLost;
    case AreaOutcome::kWriteFailed: return BackupOutcome::kWriteFailed;
  }
  // Reached only by a value outside the enumerators, which is reported as a failure rather than a
  // success.
  return BackupOutcome::kWriteFailed;
}

}  // namespace

PhoneIdentity ReadPhoneIdentity(PhoneLink& link) {
  PhoneIdentity phone;
  // A query without an answer leaves its field empty, which RunBackup takes as unknown.
  phone.manufacturer = link.ReadManufacturer().value_or("");
  phone.model = link.ReadModel().value_or("");
  phone.revision = link.ReadRevision().value_or("");
  phone.imei = link.ReadSerialNumber().value_or("");
  phone.imsi = link.ReadSubscriberId().value_or("");
  return phone;
}

BackupResult RunBackup(PhoneLink& link, const BackupRequest& request, BackupProgress* progress) {
  BackupResult result;
  const PhoneIdentity phone = ReadPhoneIdentity(link);
  // Either the model or the IMEI is enough to go on.
  if (phone.model.empty() && phone.imei.empty()) {
    result.outcome = link.IsOpen() ? BackupOutcome::kNoIdentity : BackupOutcome::kLinkLost;
    return result;
  }

  const std::string given = FolderWithSlash(request.folder);
  std::error_code error;
  // A folder that already holds a manifest is continued; any other is taken as the parent in which
  // a named archive folder is made.
  result.archive_folder = fs::exists(given + kManifestFileName, error)
                              ? given
                              : given + ArchiveFolderName(request.now, phone.model, phone.imei) + "/";
  fs::create_directories(result.archive_folder, error);
  // What counts is that the folder is there, not the error the call above may have set.
  if (!fs::is_directory(result.archive_folder, error)) {
    result.outcome = BackupOutcome::kWriteFailed;
    return result;
  }

  Manifest manifest;
  if (std::optional<Manifest> found = ReadManifest(result.archive_folder)) {
    // The archive is refused only when both IMEIs are known and differ; with one of them missing
    // the run goes on.
    if (!found->phone.imei.empty() && !phone.imei.empty() && found->phone.imei != phone.imei) {
      result.outcome = BackupOutcome::kOtherPhone;
      return result;
    }
    manifest = std::move(*found);
  } else if (fs::exists(result.archive_folder + kManifestFileName, error)) {
    // A manifest that cannot be read is not overwritten: it may be all that tells what is there.
    result.outcome = BackupOutcome::kWriteFailed;
    return result;
  } else {
    // Set for a new archive only; a continued one keeps the start time read from its manifest.
    manifest.started = IsoTime(request.now);
  }
#ifdef PHONARIA_VERSION
  manifest.program_version = PHONARIA_VERSION;
#endif
  manifest.phone = phone;
  manifest.updated = IsoTime(request.now);

  // The areas of the archive, in the order they are read.
  std::vector<std::unique_ptr<BackupArea>> areas;
  // MessagesArea takes the "\SMS" message files and the contacts export from the archive, so
  // FileSystemArea and ContactsArea must come before it.
  areas.push_back(std::make_unique<FileSystemArea>());
  areas.push_back(std::make_unique<ObjectsArea>());
  areas.push_back(std::make_unique<ContactsArea>());
  areas.push_back(std::make_unique<CalendarArea>());
  areas.push_back(std::make_unique<MessagesArea>());
  // Made from what the archive holds by now.
  areas.push_back(std::make_unique<PicturesArea>());
  areas.push_back(std::make_unique<RingtonesArea>());

  BackupSession session{link, result.archive_folder, manifest, progress};
  // Cleared for every area up front, so one that this run does not reach or finish is not still
  // marked complete from an earlier run.
  for (const auto& area : areas) manifest.areas[std::string(area->name())].complete = false;
  if (!session.Commit()) {
    result.outcome = BackupOutcome::kWriteFailed;
    return result;
  }
  for (const auto& area : areas) {
    AreaResult done = area->Run(session);
    // Added before the outcome is looked at, so the counts include what a broken-off area got
    // done.
    result.files_read += done.files_read;
    result.bytes_read += done.bytes_read;
    result.files_kept += done.files_kept;
    result.unreadable.insert(result.unreadable.end(), done.unreadable.begin(), done.unreadable.end());
    result.not_converted.insert(result.not_converted.end(), done.not_converted.begin(), done.not_converted.end());
    if (done.outcome == AreaOutcome::kComplete) {
      manifest.areas[std::string(area->name())] = {true, IsoTime(request.now)};
      // A failed commit turns the finished area into a write failure, which ends the loop below.
      if (!session.Commit()) done.outcome = AreaOutcome::kWriteFailed;
    }
    // The last area that was not complete decides: kIncomplete stays through later complete areas,
    // while a later cancel replaces it.
    if (done.outcome != AreaOutcome::kComplete) result.outcome = Outcome(done.outcome);
    if (done.outcome != AreaOutcome::kComplete && done.outcome != AreaOutcome::kIncomplete) break;
  }
  return result;
}

// Joined without a separator, so SystemFolder has to end in a slash.
std::string DefaultBackupFolder() { return SystemFolder() + "Backup/"; }

}  // namespace phonaria
