// What the restore asks about and reports per area.
#include "pages/archive/restore_texts.h"

#include <gtest/gtest.h>

namespace phonaria {
namespace {

TEST(RestoreTexts, PlansSayWhatIsWrittenReplacedAndSkipped) {
  std::vector<AreaPlan> plans(3);
  plans[0].area = "files";
  // Each item holds what is written, what it replaces and its size. The empty second text of b.txt
  // means nothing is replaced, so its line has no such part.
  plans[0].plan.items = {{"\\Misc\\a.txt (12 bytes)", "\\Misc\\a.txt (40 bytes)", 12}, {"\\Misc\\b.txt (3 bytes)", "", 3}};
  plans[1].area = "address-book";
  plans[1].plan.supported = false;
  // The reason is passed through as it is, after the translated area label.
  plans[1].plan.skipped_because = "this model has no address book";
  plans[2].area = "calendar";
  plans[2].plan.nothing_in_archive = true;
  // The whole list is compared, so order counts: areas as planned, each heading followed by its
  // items. The heading gives the number of items, 2, not their 15 bytes.
  EXPECT_EQ(RestorePlanLines(plans), (std::vector<std::string>{
                                         "[文件] 写入 2 项",
                                         "写入: \\Misc\\a.txt (12 bytes), 替换: \\Misc\\a.txt (40 bytes)",
                                         "写入: \\Misc\\b.txt (3 bytes)",
                                         "[通讯录] 跳过: this model has no address book",
                                         "[日历] 跳过: 备份中没有内容",
                                     }));
}

TEST(RestoreTexts, SummaryListsEveryWrittenRefusedAndSkippedItem) {
  RestoreResult result;
  result.outcome = RestoreOutcome::kRefused;
  AreaRestoreReport messages;
  messages.area = "messages";
  messages.result.outcome = RestoreAreaOutcome::kRefused;
  messages.result.written = {"SIM 1"};
  // The heading's figures come from the list lengths, 1 written and 2 refused; the items follow
  // with the written ones first.
  messages.result.refused = {"SIM 2: +CMS ERROR: 322", "SIM 3: +CMS ERROR: 322"};
  AreaRestoreReport objects;
  objects.area = "objects";
  // A skipped area gives a single line with its reason, and its untouched result adds no counts.
  objects.skipped = true;
  objects.skipped_because = "this model has no objects";
  // The reports are copied into the list here, so they have to be filled in before this line.
  result.areas = {messages, objects};
  const SummaryText text = RestoreSummary(result);
  EXPECT_EQ(text.headline, "恢复完成, 但手机拒绝了一些项目。");
  EXPECT_EQ(text.lines, (std::vector<std::string>{
                            "[短信] 手机拒绝了部分项目: 写入 1 项, 拒绝 2 项",
                            "写入: SIM 1",
                            "手机拒绝: SIM 2: +CMS ERROR: 322",
                            "手机拒绝: SIM 3: +CMS ERROR: 322",
                            "[图片和铃声] 跳过: this model has no objects",
                        }));
  RestoreResult broken;
  broken.outcome = RestoreOutcome::kArchiveDamaged;
  // With a damaged archive no area was restored, so the damaged files are the only lines.
  broken.damaged = {"files/a.bin"};
  const SummaryText damaged = RestoreSummary(broken);
  EXPECT_EQ(damaged.headline, "备份已损坏或不完整, 没有写入任何内容。");
  EXPECT_EQ(damaged.lines, (std::vector<std::string>{"损坏或缺失: files/a.bin"}));
}

}  // namespace
}  // namespace phonaria
