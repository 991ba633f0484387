/*
 * Turns the figures of a backup run into the lines shown to the user. Small formatters for sizes,
 * durations and area names feed the composed progress and rate lines, and BackupSummary joins the
 * outcome, the counts and the archive check. No state is kept between calls.
 */
#include "pages/archive/archive_texts.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace phonaria {

namespace {

constexpr std::pair<std::string_view, std::string_view> kAreaLabels[] = {
    {"files", "文件"},           {"objects", "图片和铃声"},      {"contacts", "通讯录和电话簿"},
    {"address-book", "通讯录"},  {"phonebooks", "电话簿"},       {"calendar", "日历"},
    {"messages", "短信"},        {"pictures", "图片 (PNG)"},     {"ringtones", "铃声 (MIDI)"},
};

constexpr char kResumable[] = "备份不完整, 再次备份到同一目录即可继续。";

// One decimal below 10, none from there on: 3.44 gives "3.4" and 120 gives "120". The format is
// picked before rounding, so 9.96 comes out as "10.0".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f" : "%.0f", value);
  return text;
}

std::string OutcomeText(const BackupResult& result) {
  switch (result.outcome) {
    case BackupOutcome::kComplete: return "备份完成。";
    case BackupOutcome::kIncomplete: return "备份未完成: 有些项目无法读取。";
    case BackupOutcome::kCancelled: return std::string("备份已取消。") + kResumable;
    // The hint about continuing is added only when the result names an archive folder, since
    // without one there is no folder to back up into again.
    case BackupOutcome::kLinkLost:
      return std::string("手机停止应答。") + (result.archive_folder.empty() ? "" : kResumable);
    case BackupOutcome::kWriteFailed: return "无法写入备份目录。";
    case BackupOutcome::kOtherPhone: return "该目录中是另一部手机的备份, 没有做任何改动。";
    case BackupOutcome::kNoIdentity: return "手机没有告知型号或 IMEI, 无法备份。";
  }
  return {};
}

}  // namespace

std::string AreaLabel(std::string_view key) {
  for (const auto& [known, label] : kAreaLabels)
    if (known == key) return std::string(label);
  return std::string(key);
}

// The unit is picked from the exact byte count, not the rounded figure: 1536 gives "1.5 KB", while
// 1048575 is still below the MB limit and gives "1024 KB".
std::string SizeText(long long bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1024 * 1024) return Number(static_cast<double>(bytes) / 1024) + " KB";
  return Number(static_cast<double>(bytes) / (1024.0 * 1024.0)) + " MB";
}

std::string AreaProgressLine(const BackupStatus& status) {
  return AreaLabel(status.area) + ": " + std::to_string(status.files_done) + "/" + std::to_string(status.files_total) +
         " 个文件, " + SizeText(status.bytes_done) + " / " + SizeText(status.bytes_total);
}

// Minutes are padded to two digits only when hours precede them: 29 gives "0:29" and 3723 gives
// "1:02:03".
std::string DurationText(long long seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

std::string RateLine(long long bytes_done, long long bytes_total, double seconds, int baud_rate) {
  // Tested first so that an area without bytes (0 of 0) reads as finished instead of staying at
  // the estimating text.
  if (bytes_done >= bytes_total) return "剩余时间: 0:00";
  // Keeps the rate above zero, which the division for the time left relies on, and holds back
  // estimates from a time too short to measure.
  if (bytes_done <= 0 || seconds < 0.05) return "剩余时间: 计算中";
  const double per_second = static_cast<double>(bytes_done) / seconds;
  std::string line = "速度: " + SizeText(std::llround(per_second)) + "/s";
  if (baud_rate > 0) {
    // The line carries a byte in ten bits (start, eight data bits, stop).
    const double share = per_second / (baud_rate / 10.0) * 100.0;
    // At 115200 baud the line carries 11520 bytes a second, so a rate of 5760 shows as 50%.
    line += " (线路的 " + std::to_string(std::lround(share)) + "%)";
  }
  const double left = static_cast<double>(bytes_total - bytes_done) / per_second;
  return line + ", 剩余时间: " + DurationText(std::llround(left));
}

std::string VerifyLine(const VerifyReport& report) {
  if (!report.manifest_read) return "校验: 无法读取清单 (manifest.json)";
  std::string line = "校验: " + std::to_string(report.checked) + " 个文件完好";
  if (!report.damaged.empty()) line += ", " + std::to_string(report.damaged.size()) + " 个文件损坏";
  if (!report.missing.empty()) line += ", " + std::to_string(report.missing.size()) + " 个文件缺失";
  return line;
}

SummaryText BackupSummary(const BackupResult& result, const VerifyReport* verify) {
  SummaryText text{OutcomeText(result), {}};
  if (!result.archive_folder.empty()) text.lines.push_back("备份目录: " + result.archive_folder);
  text.lines.push_back("读取: " + std::to_string(result.files_read) + " 个文件, " + SizeText(result.bytes_read));
  text.lines.push_back("已在备份中 (未再读取): " + std::to_string(result.files_kept) + " 个文件");
  for (const std::string& path : result.unreadable) text.lines.push_back("无法读取: " + path);
  // A null report means there is no check to show, and the summary ends with the unreadable items.
  if (verify) {
    text.lines.push_back(VerifyLine(*verify));
    for (const std::string& path : verify->damaged) text.lines.push_back("损坏: " + path);
    for (const std::string& path : verify->missing) text.lines.push_back("缺失: " + path);
  }
  return text;
}

}  // namespace phonaria
