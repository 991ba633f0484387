// A small modal dialog asking for one name: caption, prompt, an edit, OK and Cancel. OK is
// enabled only while the trimmed text is a name (not empty, none of / \ : * ? " < > |);
// the same rule is checked again when OK arrives, whatever the browser showed. A caller may
// narrow the rule further (`accept` gets the trimmed text).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/remote_dialog.h"

namespace phonaria {

class InputDialog : public RemoteDialog {
 public:
  static constexpr int kPrompt = 1047;
  static constexpr int kEdit = 1042;

  using Rule = std::function<bool(std::string_view)>;

  InputDialog(std::string caption, std::string prompt, std::string text = {}, Rule accept = {});

  // The trimmed text when OK closed the dialog, else nullopt.
  std::optional<std::string> Run();

  // The rule of the OK button.
  static bool Acceptable(std::string_view text);

  void OnInitDialog() override;

 private:
  bool Accepts(std::string_view text) const;
  void Update();

  Rule accept_;
};

// Shows the dialog: the trimmed name when OK closed it, else nullopt.
std::optional<std::string> AskForName(std::string caption, std::string prompt, std::string text = {},
                                      InputDialog::Rule accept = {});

}  // namespace phonaria
