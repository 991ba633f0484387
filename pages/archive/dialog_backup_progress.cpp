/*
 * Draws backup progress reports in the dialog: the area line, the current path, the rate line and
 * the bar. The three report methods share Show, and AreaStarted first resets the clock, so rate
 * and time left cover the current area only.
 */
#include "pages/archive/dialog_backup_progress.h"

#include "pages/archive/archive_texts.h"

namespace phonaria {

namespace {
constexpr int kSteps = 1000;
}  // namespace

void DialogBackupProgress::AreaStarted(const BackupStatus& status) {
  started_ = Clock::now();
  dialog_.SetRange(ProgressDialog::kProgress, 0, kSteps);
  Show(status);
}

void DialogBackupProgress::Update(const BackupStatus& status) { Show(status); }

void DialogBackupProgress::AreaFinished(const BackupStatus& status) { Show(status); }

void DialogBackupProgress::Show(const BackupStatus& status) {
  const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
  dialog_.SetText(ProgressDialog::kOperation, AreaProgressLine(status));
  dialog_.ShowPath(status.current);
  dialog_.SetText(ProgressDialog::kSummary, RateLine(status.bytes_done, status.bytes_total, seconds, baud_rate_));
  const long long total = status.bytes_total > 0 ? status.bytes_total : 1;
  // An area without bytes counts as 1 of 1 and fills the bar; 300 of 1200 bytes gives position
  // 250.
  const long long done = status.bytes_total > 0 ? status.bytes_done : 1;
  dialog_.SetPos(ProgressDialog::kProgress, static_cast<int>(done * kSteps / total));
}

}  // namespace phonaria
