/*
 * Builds the two modal dialogs of the restore, one for picking areas and one for approving the
 * plans. Both create their controls in code, show them and turn the closing button into the return
 * value.
 */
#include "pages/archive/restore_dialogs.h"

#include <algorithm>
#include <utility>

#include "app/remote_dialog.h"
#include "pages/archive/archive_texts.h"
#include "pages/archive/restore_texts.h"

namespace phonaria {

namespace {

// Area boxes take the ids from kFirstArea upwards, one per key index, so this value has to stay
// above the other ids used in the dialog.
enum : int { kPrompt = 1000, kPlans = 1001, kFirstArea = 1100 };

void AddButton(RemoteDialog& dialog, int id, int x, int y, std::string text, bool is_default) {
  DialogControl button = MakeControl(id, ControlKind::Button, x, y, 50, 14, std::move(text));
  button.default_button = is_default;
  dialog.AddControl(std::move(button));
}

}  // namespace

std::optional<std::vector<std::string>> ChooseRestoreAreas(const std::vector<std::string>& keys) {
  const int rows = static_cast<int>(keys.size());
  // The height grows by 14 per row: three areas give 94, with the last box at y 50 and the buttons
  // at 74.
  const int height = 30 + rows * 14 + 22;
  RemoteDialog dialog("恢复到手机", 180, height);
  dialog.AddControl(MakeControl(kPrompt, ControlKind::Static, 7, 7, 166, 8, "请选择要恢复到手机的内容:"));
  for (int i = 0; i < rows; ++i) {
    DialogControl box = MakeControl(kFirstArea + i, ControlKind::Check, 14, 22 + i * 14, 150, 10, AreaLabel(keys[i]));
    box.checked = true;
    dialog.AddControl(std::move(box));
  }
  AddButton(dialog, kIdOk, 67, height - 20, "确定", true);
  AddButton(dialog, kIdCancel, 123, height - 20, "取消", false);
  // Closing without OK gives nullopt, while OK with no box checked gives an empty list; the caller
  // treats the two differently.
  if (dialog.ShowModal() != kIdOk) return std::nullopt;
  std::vector<std::string> chosen;
  // Ids are mapped back to keys by the same index used when the boxes were added, which keeps the
  // order of `keys`.
  for (int i = 0; i < rows; ++i)
    if (dialog.IsChecked(kFirstArea + i)) chosen.push_back(keys[i]);
  return chosen;
}

bool ConfirmRestorePlans(const std::vector<AreaPlan>& plans) {
  RemoteDialog dialog("恢复到手机", 280, 176);
  dialog.AddControl(
      MakeControl(kPrompt, ControlKind::Static, 7, 7, 266, 18, "恢复将把以下内容写入手机, 并替换手机上的对应内容。是否继续?"));
  // The archive's and the phone's names go in the list's cells, drawn as plain text.
  DialogControl lines = MakeControl(kPlans, ControlKind::Report, 7, 28, 266, 120);
  lines.columns = {"恢复计划"};
  // Each plan line becomes a row of one cell, matching the single column set above.
  for (std::string& line : RestorePlanLines(plans)) lines.rows.push_back({std::move(line)});
  dialog.AddControl(std::move(lines));
  AddButton(dialog, kIdOk, 167, 155, "是(&Y)", true);
  AddButton(dialog, kIdCancel, 223, 155, "否(&N)", false);
  return dialog.ShowModal() == kIdOk;
}

}  // namespace phonaria
