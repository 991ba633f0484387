// The texts the File menu's backup and restore show: area names, sizes, the progress lines
// and the summaries, as pure functions of the run's figures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/backup/archive_verify.h"
#include "pages/backup/backup_progress.h"
#include "pages/backup/phone_backup.h"

namespace phonaria {

// The user's name of a backup or restore area key ("files" -> "文件"); the key itself when
// it is none the program knows.
std::string AreaLabel(std::string_view key);

// "512 B", "120 KB", "3.4 MB".
std::string SizeText(long long bytes);

// "文件: 12/40 个文件, 120 KB / 512 KB".
std::string AreaProgressLine(const BackupStatus& status);

// "速度: 1.1 KB/s (线路的 96%), 剩余时间: 0:29": the rate in bytes per second and as a share
// of what the line carries at `baud_rate` with 10 bits a byte (left out when the rate is
// unknown), and the time the rest takes at that rate ("计算中" before the first bytes).
std::string RateLine(long long bytes_done, long long bytes_total, double seconds, int baud_rate);

// "0:29", "1:02:03".
std::string DurationText(long long seconds);

// What the summary of a backup shows: its outcome and the lines below it (figures, the
// items not read, the archive's check).
struct SummaryText {
  std::string headline;
  std::vector<std::string> lines;
};
SummaryText BackupSummary(const BackupResult& result, const VerifyReport* verify);

// The check of the archive in one line: "校验: 12 个文件完好", or what is damaged or missing.
std::string VerifyLine(const VerifyReport& report);

}  // namespace phonaria
