// phonaria-tool's archive commands: "backup DIR" on the program's phone link, with a progress
// line per area on stderr, and "archive verify DIR" without a phone.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "pages/backup/archive_verify.h"
#include "pages/backup/phone_backup.h"
#include "tools/phonaria-tool/commands.h"

namespace phonaria::tool {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

std::string Duration(double seconds) {
  const long total = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

// "files: 3/12 files, 20480/81920 bytes, 2.1 KB/s, 0:29 left", at most once a second and
// once at each area's start and end.
class ProgressLines : public BackupProgress {
 public:
  void AreaStarted(const BackupStatus& status) override {
    start_ = Clock::now();
    last_ = start_;
    Print(status);
  }
  void Update(const BackupStatus& status) override {
    if (Clock::now() - last_ >= std::chrono::seconds(1)) Print(status);
  }
  void AreaFinished(const BackupStatus& status) override { Print(status); }
  bool CancelRequested() override { return interrupted != 0; }

 private:
  using Clock = std::chrono::steady_clock;
  void Print(const BackupStatus& status) {
    last_ = Clock::now();
    const double seconds = std::chrono::duration<double>(last_ - start_).count();
    std::string rate = "-", left = "-";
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
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace

int RunBackupCommand(PhoneLink& link, const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fputs("phonaria-tool: usage: backup DIR\n", stderr);
    return kFailed;
  }
  interrupted = 0;
  auto previous = std::signal(SIGINT, OnInterrupt);
  ProgressLines progress;
  const BackupResult result = RunBackup(link, {args[1], LocalNow()}, &progress);
  std::signal(SIGINT, previous);
  const std::string& folder = result.archive_folder;
  auto resumable = [&](const char* what) {
    std::fprintf(stderr, "phonaria-tool: %s; the archive %s is incomplete: run the same backup again to resume\n",
                 what, folder.c_str());
    return kIncomplete;
  };
  // Pictures without a PNG copy do not fail the backup; they are named all the same.
  for (const std::string& path : result.not_converted) std::fprintf(stderr, "not converted: %s\n", path.c_str());
  switch (result.outcome) {
    case BackupOutcome::kComplete:
      std::printf("%s\n", folder.c_str());
      std::fprintf(stderr, "backup complete: %d files read (%lld bytes), %d already in the archive\n",
                   result.files_read, result.bytes_read, result.files_kept);
      return kOk;
    case BackupOutcome::kIncomplete:
      std::printf("%s\n", folder.c_str());
      for (const std::string& path : result.unreadable) std::fprintf(stderr, "unreadable: %s\n", path.c_str());
      return resumable((std::to_string(result.unreadable.size()) + " files or folders could not be read").c_str());
    case BackupOutcome::kCancelled:
      return resumable("backup cancelled");
    case BackupOutcome::kLinkLost:
      if (folder.empty()) {
        std::fputs("phonaria-tool: the phone stopped answering\n", stderr);
        return kFailed;
      }
      return resumable("the phone stopped answering");
    case BackupOutcome::kWriteFailed:
      std::fprintf(stderr, "phonaria-tool: cannot write the archive in %s\n",
                   (folder.empty() ? args[1] : folder).c_str());
      return kFailed;
    case BackupOutcome::kOtherPhone:
      std::fprintf(stderr, "phonaria-tool: %s holds the archive of another phone\n", folder.c_str());
      return kFailed;
    case BackupOutcome::kNoIdentity:
      std::fputs("phonaria-tool: the phone does not tell its model or IMEI\n", stderr);
      return kFailed;
  }
  return kFailed;
}

int RunArchiveCommand(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "archive") return kNotMine;
  if (args.size() != 3 || args[1] != "verify") {
    std::fputs("phonaria-tool: usage: archive verify DIR\n", stderr);
    return kFailed;
  }
  std::string folder = args[2];
  if (folder.empty() || folder.back() != '/') folder += '/';
  const VerifyReport report = VerifyArchive(folder);
  if (!report.manifest_read) {
    std::fprintf(stderr, "phonaria-tool: no readable manifest in %s\n", args[2].c_str());
    return kFailed;
  }
  for (const std::string& path : report.damaged) std::printf("damaged: %s\n", path.c_str());
  for (const std::string& path : report.missing) std::printf("missing: %s\n", path.c_str());
  for (const std::string& path : report.extra) std::printf("extra: %s\n", path.c_str());
  std::fprintf(stderr, "%d files intact, %zu damaged, %zu missing, %zu extra%s\n", report.checked,
               report.damaged.size(), report.missing.size(), report.extra.size(),
               report.complete ? "" : "; the backup is incomplete");
  if (!report.Intact()) return kFailed;
  return report.complete ? kOk : kIncomplete;
}

}  // namespace phonaria::tool
