// The backup's and restore's progress in the program's progress dialog: per area what was
// read and its size, the rate against the line and the time left; its Cancel button stops
// the run between items.
#pragma once

#include <chrono>

#include "app/progress_dialog.h"
#include "pages/backup/backup_progress.h"

namespace phonaria {

class DialogBackupProgress : public BackupProgress {
 public:
  // `baud_rate`: the link's line speed (0 when unknown: the rate is shown without its share).
  DialogBackupProgress(ProgressDialog& dialog, int baud_rate) : dialog_(dialog), baud_rate_(baud_rate) {}

  void AreaStarted(const BackupStatus& status) override;
  void Update(const BackupStatus& status) override;
  void AreaFinished(const BackupStatus& status) override;
  bool CancelRequested() override { return dialog_.cancelled.load() != 0; }

 private:
  using Clock = std::chrono::steady_clock;
  void Show(const BackupStatus& status);

  ProgressDialog& dialog_;
  int baud_rate_;
  Clock::time_point started_ = Clock::now();
};

}  // namespace phonaria
