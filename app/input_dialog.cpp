/*
 * Builds a modal dialog from remote controls and runs it until it yields one trimmed name or
 * nothing. Each change event of the edit tests its text again and switches OK on or off, and the
 * click handler repeats the test before it ends the dialog. The name is read from the edit after
 * ShowModal returns, so the control's text has to outlast the closing.
 */
#include "app/input_dialog.h"

#include "app/remote_dialog.h"
#include "app/util/text.h"

namespace phonaria {

namespace {

class InputDialog : public RemoteDialog {
 public:
  static constexpr int kPrompt = 1047;
  static constexpr int kEdit = 1042;

  InputDialog(std::string caption, std::string prompt, std::string text = {}, NameRule accept = {});

  // The trimmed text when OK closed the dialog, else nullopt.
  std::optional<std::string> Run();

  // The rule of the OK button.
  static bool Acceptable(std::string_view text);

  void OnShown() override;

 private:
  bool Accepts(std::string_view text) const;
  void Update();

  NameRule accept_;
};

}  // namespace

InputDialog::InputDialog(std::string caption, std::string prompt, std::string text, NameRule accept)
    : RemoteDialog(std::move(caption), 186, 62), accept_(std::move(accept)) {
  AddControl(MakeControl(kPrompt, ControlKind::Static, 7, 7, 172, 9, std::move(prompt)));
  AddControl(MakeControl(kEdit, ControlKind::Edit, 7, 19, 172, 13, std::move(text)));
  DialogControl ok = MakeControl(kIdOk, ControlKind::Button, 75, 41, 50, 14, "确定");
  ok.default_button = true;
  AddControl(std::move(ok));
  AddControl(MakeControl(kIdCancel, ControlKind::Button, 129, 41, 50, 14, "取消"));
  On(kEdit, "change", [this](const DialogEvent&) { Update(); });
  On(kIdOk, "click", [this](const DialogEvent&) {
    if (Accepts(GetText(kEdit))) EndDialog(kIdOk);
  });
}

// A name made only of blanks trims to nothing and fails, as does "a/b"; " ab " passes as "ab".
bool InputDialog::Acceptable(std::string_view text) {
  const std::string_view name = TrimBlanks(text);
  return !name.empty() && name.find_first_of("/\\:*?\"<>|") == std::string_view::npos;
}

// The order matters: the caller's rule runs only on text that passed the general one, so it never
// gets an empty name. An empty std::function throws when called, hence the test before it.
bool InputDialog::Accepts(std::string_view text) const {
  return Acceptable(text) && (!accept_ || accept_(TrimBlanks(text)));
}

void InputDialog::OnShown() {
  // No change event has come yet, so the state of OK for the starting text is set here.
  Update();
  SetFocus(kEdit);
}

void InputDialog::Update() { Enable(kIdOk, Accepts(GetText(kEdit))); }

std::optional<std::string> InputDialog::Run() {
  if (ShowModal() != kIdOk) return std::nullopt;
  return std::string(TrimBlanks(GetText(kEdit)));
}

std::optional<std::string> AskForName(std::string caption, std::string prompt, std::string text,
                                      NameRule accept) {
  return InputDialog(std::move(caption), std::move(prompt), std::move(text), std::move(accept)).Run();
}

}  // namespace phonaria
