#include "pages/ebook/ebook_folder_dialog.h"

#include "app/remote_dialog.h"

namespace phonaria {

namespace {
constexpr int kCtlPrompt = 1001;
constexpr int kCtlText = 1002;
}  // namespace

// The shell's shared input dialog (caption, prompt, edit, OK/Cancel) takes this one's place
// once it exists; until then the same controls are drawn here.
std::optional<std::string> AskEbookFolder(const std::string& current) {
  RemoteDialog dialog("电子书目录", 200, 62);
  dialog.AddControl(MakeControl(kCtlPrompt, ControlKind::Static, 7, 7, 186, 8, "请输入新的电子书目录:"));
  dialog.AddControl(MakeControl(kCtlText, ControlKind::Edit, 7, 20, 186, 13, current));
  DialogControl ok = MakeControl(kIdOk, ControlKind::Button, 87, 41, 50, 14, "确定");
  ok.default_button = true;
  dialog.AddControl(std::move(ok));
  dialog.AddControl(MakeControl(kIdCancel, ControlKind::Button, 143, 41, 50, 14, "取消"));
  if (dialog.DoModal() != kIdOk) return std::nullopt;
  return dialog.GetText(kCtlText);
}

}  // namespace phonaria
