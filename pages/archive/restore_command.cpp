/*
 * Leads from choosing an archive folder to writing it back to the phone. The folder, its manifest
 * and the chosen areas are settled before any job starts, so backing out there never touches the
 * phone. The job then connects and runs the restore, and its result goes to the summary.
 */
#include "pages/archive/restore_command.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "pages/archive/dialog_backup_progress.h"
#include "pages/archive/restore_dialogs.h"
#include "pages/archive/restore_texts.h"
#include "pages/archive/summary_dialog.h"
#include "pages/backup/archive_manifest.h"
#include "pages/backup/phone_backup.h"
#include "pages/backup/phone_restore.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// Nothing when the phone could not be reached (the connection has said why).
std::optional<RestoreResult> RunRestoreJob(ProgressDialog& dialog, RestoreRequest request) {
  dialog.SetCaption("正在恢复到手机...");
  dialog.SetText(ProgressDialog::kOperation, "连接手机...");
  PhoneLink* link = ConnectPhone(false);
  // An empty result makes the completion callback skip the summary.
  if (!link) return std::nullopt;
  DialogBackupProgress progress(dialog, link->baud_rate());
  dialog.SetText(ProgressDialog::kOperation, "读取手机内容...");
  return RunRestore(*link, request, &progress);
}

}  // namespace

Reply StartPhoneRestore() {
  std::string folder = DefaultBackupFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!BrowseForFolder("选择要恢复的备份", folder)) return Outcome::kKeep;
  if (folder.empty() || folder.back() != '/') folder += '/';
  // Checked before the areas are offered, so a folder without a readable manifest ends the command
  // with a warning.
  if (!ReadManifest(folder)) {
    Ui::MessageBox("该目录中没有可读的备份 (manifest.json):\r\n" + folder, MessageIcon::kWarning);
    return Outcome::kKeep;
  }
  std::optional<std::vector<std::string>> areas = ChooseRestoreAreas(RestoreAreaNames());
  if (!areas) return Outcome::kKeep;
  // Distinct from the cancel above: here the dialog was confirmed with every box cleared, so the
  // user is told why nothing happens.
  if (areas->empty()) {
    Ui::MessageBox("没有选择要恢复的内容。", MessageIcon::kInformation);
    return Outcome::kKeep;
  }
  // The confirmation goes along as a callback, because the plans are made during the restore,
  // after the phone is connected.
  RestoreRequest request{folder, std::move(*areas), ConfirmRestorePlans};
  return Reply::Job([request = std::move(request)](ProgressDialog& dialog) { return RunRestoreJob(dialog, request); },
                    [](std::optional<RestoreResult> result) {
                      if (result) ShowSummary("恢复到手机", RestoreSummary(*result));
                      return Outcome::kKeep;
                    });
}

}  // namespace phonaria
