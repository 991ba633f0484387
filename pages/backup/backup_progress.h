// How a running backup tells its front end (the tool's progress lines, a progress dialog)
// how far it is, and learns that the user cancelled.
#pragma once

#include <string>

namespace phonaria {

// Figures of the area being backed up, for what this run has to read of it.
struct BackupStatus {
  std::string area;
  int files_done = 0;
  int files_total = 0;
  long long bytes_done = 0;
  long long bytes_total = 0;  // by the sizes the phone listed
  std::string current;        // the phone path being read; "" between files
};

class BackupProgress {
 public:
  virtual ~BackupProgress() = default;
  // Once an area knows what it has to read, before the first file.
  virtual void AreaStarted(const BackupStatus& status) = 0;
  // Before and after each file is read.
  virtual void Update(const BackupStatus& status) = 0;
  virtual void AreaFinished(const BackupStatus& status) = 0;
  // Asked between files; true stops the backup there, the archive resumable.
  virtual bool CancelRequested() = 0;
};

}  // namespace phonaria
