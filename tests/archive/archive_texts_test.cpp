// What the backup's progress dialog and summary say, from the run's figures.
#include "pages/archive/archive_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace phonaria {
namespace {

TEST(ArchiveTexts, SizesAndDurations) {
  // Both sides of the 1024 limit are here. 122880 / 1024 is 120 and shows no decimal, while 1.0 KB
  // and 5.5 MB show one.
  const std::pair<long long, const char*> sizes[] = {
      {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {122880, "120 KB"}, {5 * 1024 * 1024 + 512 * 1024, "5.5 MB"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(SizeText(bytes), text) << bytes;
  // 3723 is 3600 + 2 * 60 + 3, hence 1:02:03; the hour part is left out below one hour. A negative
  // time reads as zero.
  const std::pair<long long, const char*> durations[] = {{0, "0:00"}, {29, "0:29"}, {62, "1:02"}, {3723, "1:02:03"}, {-5, "0:00"}};
  for (const auto& [seconds, text] : durations) EXPECT_EQ(DurationText(seconds), text) << seconds;
}

TEST(ArchiveTexts, ProgressLineNamesTheAreaAndItsFigures) {
  BackupStatus status;
  status.area = "files";
  status.files_done = 12;
  status.files_total = 40;
  status.bytes_done = 122880;
  status.bytes_total = 524288;
  EXPECT_EQ(AreaProgressLine(status), "文件: 12/40 个文件, 120 KB / 512 KB");
  status.area = "objects";
  // Only the label is compared, as the figures are those of the line above. The length comes from
  // std::string because it counts UTF-8 bytes, not characters.
  EXPECT_EQ(AreaProgressLine(status).substr(0, std::string("图片和铃声:").size()), "图片和铃声:");
  // An area without a label of its own shows its identifier.
  EXPECT_EQ(AreaLabel("something-new"), "something-new");
}

TEST(ArchiveTexts, RateAgainstTheLineAndTimeLeft) {
  struct Case {
    long long done, total;
    double seconds;
    int baud;
    const char* line;
  };
  // The second row: 11520 bytes in 4 s are 2880 a second, or 2.8 KB/s. A 115200 baud line carries
  // 11520, so that is 25%, and the 103680 bytes left take 36 s. With nothing done there is no rate
  // to divide by, so the time is still being worked out; with done equal to total it is 0:00, even
  // at 0 of 0 bytes in 0 seconds.
  const Case cases[] = {
      // 5760 bytes a second on a 57600 baud line is all of it (10 bits a byte).
      {57600, 115200, 10.0, 57600, "速度: 5.6 KB/s (线路的 100%), 剩余时间: 0:10"},
      {11520, 115200, 4.0, 115200, "速度: 2.8 KB/s (线路的 25%), 剩余时间: 0:36"},
      {1000, 3000, 2.0, 0, "速度: 500 B/s, 剩余时间: 0:04"},  // speed unknown: no share
      {0, 3000, 2.0, 57600, "剩余时间: 计算中"},
      {3000, 3000, 2.0, 57600, "剩余时间: 0:00"},
      {0, 0, 0.0, 57600, "剩余时间: 0:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(RateLine(c.done, c.total, c.seconds, c.baud), c.line) << c.line;
}

bool Has(const SummaryText& text, const std::string& line) {
  // Matches whole lines, so extra text in a line fails the check, but the order of the lines is
  // not tested.
  return std::find(text.lines.begin(), text.lines.end(), line) != text.lines.end();
}

TEST(ArchiveTexts, SummaryNamesOutcomeFiguresUnreadableAndCheck) {
  BackupResult result;
  result.outcome = BackupOutcome::kIncomplete;
  result.archive_folder = "/b/2026-12-18 S55 123456/";
  result.files_read = 3;
  result.bytes_read = 2048;
  result.files_kept = 7;
  // The markup in this name has to come out unchanged in the summary line.
  result.unreadable = {"\\Misc\\<b>x.bin"};
  VerifyReport verify;
  verify.manifest_read = true;
  // Shown as it stands as the number of intact files: the line below says 9, with the damaged and
  // missing ones counted beside it, not taken off.
  verify.checked = 9;
  verify.damaged = {"files/Misc/a.bin"};
  verify.missing = {"files/b.bin"};
  const SummaryText text = BackupSummary(result, &verify);
  EXPECT_EQ(text.headline, "备份未完成: 有些项目无法读取。");
  EXPECT_TRUE(Has(text, "备份目录: /b/2026-12-18 S55 123456/"));
  EXPECT_TRUE(Has(text, "读取: 3 个文件, 2.0 KB"));
  EXPECT_TRUE(Has(text, "已在备份中 (未再读取): 7 个文件"));
  EXPECT_TRUE(Has(text, "无法读取: \\Misc\\<b>x.bin"));
  EXPECT_TRUE(Has(text, "校验: 9 个文件完好, 1 个文件损坏, 1 个文件缺失"));
  EXPECT_TRUE(Has(text, "损坏: files/Misc/a.bin"));
  EXPECT_TRUE(Has(text, "缺失: files/b.bin"));

  // Every outcome has its own headline; the stopped ones say the archive can be resumed.
  const std::pair<BackupOutcome, const char*> outcomes[] = {
      {BackupOutcome::kComplete, "备份完成。"},
      {BackupOutcome::kCancelled, "备份已取消。备份不完整, 再次备份到同一目录即可继续。"},
      {BackupOutcome::kLinkLost, "手机停止应答。备份不完整, 再次备份到同一目录即可继续。"},
      {BackupOutcome::kWriteFailed, "无法写入备份目录。"},
      {BackupOutcome::kOtherPhone, "该目录中是另一部手机的备份, 没有做任何改动。"},
      {BackupOutcome::kNoIdentity, "手机没有告知型号或 IMEI, 无法备份。"},
  };
  // archive_folder is still set from above, which is what gives the cancelled and link-lost
  // headlines their sentence about resuming.
  for (const auto& [outcome, headline] : outcomes) {
    result.outcome = outcome;
    EXPECT_EQ(BackupSummary(result, nullptr).headline, headline);
  }
  result.outcome = BackupOutcome::kLinkLost;
  result.archive_folder.clear();
  EXPECT_EQ(BackupSummary(result, nullptr).headline, "手机停止应答。") << "no archive was made: nothing to resume";
  // A report left at its defaults gets the line for an unreadable manifest, not a row of zero
  // counts.
  EXPECT_EQ(VerifyLine({}), "校验: 无法读取清单 (manifest.json)");
}

}  // namespace
}  // namespace phonaria
