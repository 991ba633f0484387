#include "pages/archive/summary_dialog.h"

#include <utility>
#include <vector>

#include "app/remote_dialog.h"

namespace phonaria {

namespace {
enum : int { kHeadline = 1000, kLines = 1001 };
}  // namespace

void ShowSummary(std::string caption, const SummaryText& text) {
  RemoteDialog dialog(std::move(caption), 280, 176);
  dialog.AddControl(MakeControl(kHeadline, ControlKind::Static, 7, 7, 266, 18, text.headline));
  // Phone names and paths go in the list's cells, which the shell draws as plain text.
  DialogControl lines = MakeControl(kLines, ControlKind::Report, 7, 28, 266, 120);
  lines.columns = {"详细信息"};
  for (const std::string& line : text.lines) lines.rows.push_back({line});
  dialog.AddControl(std::move(lines));
  DialogControl ok = MakeControl(kIdOk, ControlKind::Button, 223, 155, 50, 14, "确定");
  ok.default_button = true;
  dialog.AddControl(std::move(ok));
  dialog.ShowModal();
}

}  // namespace phonaria
