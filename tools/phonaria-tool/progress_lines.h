// The progress lines the tool's archive commands print on standard error while they run, and
// Ctrl+C as the request to stop between files.
#pragma once

#include <chrono>
#include <csignal>

#include "pages/backup/backup_progress.h"

namespace phonaria::tool {

// "files: 3/12 files, 20480/81920 bytes, 2.1 KB/s, 0:29 left", at most once a second and
// once at each area's start and end. While one exists, SIGINT asks the run to stop.
class ProgressLines : public BackupProgress {
 public:
  ProgressLines();
  ~ProgressLines() override;
  ProgressLines(const ProgressLines&) = delete;
  ProgressLines& operator=(const ProgressLines&) = delete;

  void AreaStarted(const BackupStatus& status) override;
  void Update(const BackupStatus& status) override;
  void AreaFinished(const BackupStatus& status) override;
  bool CancelRequested() override;

 private:
  using Clock = std::chrono::steady_clock;
  void Print(const BackupStatus& status);
  void (*previous_handler_)(int) = nullptr;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace phonaria::tool
