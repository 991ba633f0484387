/*
 * Turns restore plans and results into the Chinese lines shown to the user, working only on the
 * values passed in. The plan text and the summary build their area headings through the same
 * helper, so the lines shown before and after a restore can be matched by eye. Item lines carry no
 * area name of their own and rely on following their heading, so the order of the pushes matters.
 */
#include "pages/archive/restore_texts.h"

namespace phonaria {

namespace {

std::string Heading(const std::string& area) { return "[" + AreaLabel(area) + "] "; }

std::string OutcomeText(RestoreOutcome outcome) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new outcome. A value outside the list falls through to an empty text.
  switch (outcome) {
    case RestoreOutcome::kComplete: return "恢复完成。";
    case RestoreOutcome::kRefused: return "恢复完成, 但手机拒绝了一些项目。";
    case RestoreOutcome::kCancelled: return "恢复已取消。";
    case RestoreOutcome::kLinkLost: return "手机停止应答, 恢复没有完成。";
    case RestoreOutcome::kArchiveDamaged: return "备份已损坏或不完整, 没有写入任何内容。";
    case RestoreOutcome::kNoArchive: return "该目录中没有可读的备份 (manifest.json)。";
    case RestoreOutcome::kUnknownArea: return "选择了未知的恢复项目。";
    case RestoreOutcome::kArchiveUnreadable: return "无法读取备份中的文件。";
  }
  return {};
}

// This wording sits between an area's heading and its counts, so it has no closing full stop.
std::string AreaEnd(RestoreAreaOutcome outcome) {
  switch (outcome) {
    case RestoreAreaOutcome::kComplete: return "完成";
    case RestoreAreaOutcome::kRefused: return "手机拒绝了部分项目";
    case RestoreAreaOutcome::kCancelled: return "已取消";
    case RestoreAreaOutcome::kLinkLost: return "手机停止应答";
    case RestoreAreaOutcome::kArchiveUnreadable: return "无法读取备份中的文件";
  }
  return {};
}

}  // namespace

std::vector<std::string> RestorePlanLines(const std::vector<AreaPlan>& plans) {
  std::vector<std::string> lines;
  for (const AreaPlan& area : plans) {
    const std::string heading = Heading(area.area);
    // Tested before emptiness, so an unsupported area shows the plan's own reason.
    if (!area.plan.supported) {
      lines.push_back(heading + "跳过: " + area.plan.skipped_because);
      continue;
    }
    // Either sign of emptiness gives this line, so a plan to write 0 items is not announced.
    if (area.plan.nothing_in_archive || area.plan.items.empty()) {
      lines.push_back(heading + "跳过: 备份中没有内容");
      continue;
    }
    lines.push_back(heading + "写入 " + std::to_string(area.plan.items.size()) + " 项");
    for (const RestoreItem& item : area.plan.items)
      lines.push_back("写入: " + item.what + (item.replaces.empty() ? "" : ", 替换: " + item.replaces));
  }
  return lines;
}

SummaryText RestoreSummary(const RestoreResult& result) {
  SummaryText text{OutcomeText(result.outcome), {}};
  // Damaged paths come before the areas and without a heading, as the result holds them for the
  // archive as a whole.
  for (const std::string& path : result.damaged) text.lines.push_back("损坏或缺失: " + path);
  for (const AreaRestoreReport& area : result.areas) {
    const std::string heading = Heading(area.area);
    if (area.skipped) {
      text.lines.push_back(heading + "跳过: " + area.skipped_because);
      continue;
    }
    // The counts are the sizes of the two lists printed below: two written and one refused give
    // "写入 2 项, 拒绝 1 项" and then three item lines.
    text.lines.push_back(heading + AreaEnd(area.result.outcome) + ": 写入 " +
                         std::to_string(area.result.written.size()) + " 项, 拒绝 " +
                         std::to_string(area.result.refused.size()) + " 项");
    for (const std::string& what : area.result.written) text.lines.push_back("写入: " + what);
    for (const std::string& what : area.result.refused) text.lines.push_back("手机拒绝: " + what);
  }
  return text;
}

}  // namespace phonaria
