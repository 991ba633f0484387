/*
 * Asks for a folder, then runs the backup as a job behind a progress dialog and shows a summary at
 * the end. The job connects, backs up and verifies, and hands its BackupRun to the completion
 * callback. An empty optional travels the same way and ends the command without a summary.
 */
#include "pages/archive/backup_command.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "pages/archive/archive_texts.h"
#include "pages/archive/dialog_backup_progress.h"
#include "pages/archive/summary_dialog.h"
#include "pages/backup/archive_verify.h"
#include "pages/backup/phone_backup.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// What the job hands back: nothing when the phone could not be reached (the connection has
// said why), else the run and the check of the archive it left.
struct BackupRun {
  BackupResult result;
  std::optional<VerifyReport> verify;
};

std::optional<BackupRun> RunBackupJob(ProgressDialog& dialog, const BackupRequest& request) {
  dialog.SetCaption("正在备份手机...");
  dialog.SetText(ProgressDialog::kOperation, "连接手机...");
  PhoneLink* link = ConnectPhone(false);
  if (!link) return std::nullopt;
  DialogBackupProgress progress(dialog, link->baud_rate());
  BackupRun run{RunBackup(*link, request, &progress), std::nullopt};
  // An empty archive folder means there is nothing to verify; the report then stays unset and the
  // summary omits its lines.
  if (!run.result.archive_folder.empty()) {
    dialog.SetText(ProgressDialog::kOperation, "校验备份...");
    dialog.ShowPath("");
    run.verify = VerifyArchive(run.result.archive_folder);
  }
  return run;
}

}  // namespace

Reply StartPhoneBackup() {
  std::string folder = DefaultBackupFolder();
  std::error_code error;
  // The error_code overload keeps a failure from throwing; the folder dialog opens either way.
  std::filesystem::create_directories(folder, error);
  if (!BrowseForFolder("选择备份目录", folder)) return Outcome::kKeep;
  if (folder.empty() || folder.back() != '/') folder += '/';
  BackupRequest request{folder, LocalNow()};
  return Reply::Job([request = std::move(request)](ProgressDialog& dialog) { return RunBackupJob(dialog, request); },
                    [](std::optional<BackupRun> run) {
                      // The report is passed as a pointer into `run`, so it is valid only during
                      // this call.
                      if (run) ShowSummary("备份手机", BackupSummary(run->result, run->verify ? &*run->verify : nullptr));
                      return Outcome::kKeep;
                    });
}

}  // namespace phonaria
