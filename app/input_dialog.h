// A small modal dialog asking for one name: caption, prompt, an edit, OK and Cancel. OK is
// enabled only while the trimmed text is a name (not empty, none of / \ : * ? " < > |);
// the same rule is checked again when OK arrives, whatever the browser showed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/remote_dialog.h"

namespace phonaria {

class InputDialog : public RemoteDialog {
 public:
  static constexpr int kPrompt = 1047;
  static constexpr int kEdit = 1042;

  InputDialog(std::string caption, std::string prompt, std::string text = {});

  // The trimmed text when OK closed the dialog, else nullopt.
  std::optional<std::string> Run();

  // The rule of the OK button.
  static bool Acceptable(std::string_view text);

  void OnInitDialog() override;

 private:
  void Update();
};

}  // namespace phonaria
