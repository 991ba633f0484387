/*
 * Turns the byte and file counts of a running transfer into lines on stderr, and Ctrl+C into a
 * flag the run can poll. AreaStarted sets the time that rate and elapsed time are measured from.
 * Update stays silent within a second of the last line, and each printed line restarts that wait.
 * The flag is shared by the whole process, so constructing another object clears it.
 */
#include "tools/phonaria-tool/progress_lines.h"

#include <cstdio>
#include <string>

namespace phonaria::tool {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

std::string Duration(double seconds) {
  // Rounds to the nearest second: 89.6 becomes 90, shown as "1:30".
  const long total = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

ProgressLines::ProgressLines() {
  interrupted = 0;
  previous_handler_ = std::signal(SIGINT, OnInterrupt);
}

ProgressLines::~ProgressLines() { std::signal(SIGINT, previous_handler_); }

void ProgressLines::AreaStarted(const BackupStatus& status) {
  start_ = Clock::now();
  last_ = start_;
  Print(status);
}

void ProgressLines::Update(const BackupStatus& status) {
  if (Clock::now() - last_ >= std::chrono::seconds(1)) Print(status);
}

void ProgressLines::AreaFinished(const BackupStatus& status) { Print(status); }

bool ProgressLines::CancelRequested() { return interrupted != 0; }

void ProgressLines::Print(const BackupStatus& status) {
  last_ = Clock::now();
  const double seconds = std::chrono::duration<double>(last_ - start_).count();
  std::string rate = "-", left = "-";
  // Avoids dividing by zero or by a tiny time. With 20480 of 81920 bytes after 10 s, the rate is
  // 2048 B/s and 0:30 is left.
  if (seconds > 0.05 && status.bytes_done > 0) {
    const double per_second = static_cast<double>(status.bytes_done) / seconds;
    rate = std::to_string(static_cast<long long>(per_second)) + " B/s";
    left = Duration(static_cast<double>(status.bytes_total - status.bytes_done) / per_second);
  } else if (status.bytes_done >= status.bytes_total) {
    left = "0:00";
  }
  std::fprintf(stderr, "%s: %d/%d files, %lld/%lld bytes, %s, %s left, %s elapsed\n", status.area.c_str(),
               status.files_done, status.files_total, status.bytes_done, status.bytes_total, rate.c_str(),
               left.c_str(), Duration(seconds).c_str());
}

}  // namespace phonaria::tool
