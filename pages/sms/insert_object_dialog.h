// The insert-object dialog: the text codes of the phones' built-in pictures, animations and
// sounds, listed for Siemens (three groups under headings) or Nokia (the flash symbol).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/remote_dialog.h"
#include "pages/sms/compose_text.h"

namespace phonaria {

class InsertObjectDialog : public RemoteDialog {
 public:
  static constexpr int kSiemens = 1048;
  static constexpr int kNokia = 1049;
  static constexpr int kList = 1045;
  static constexpr int kPrompt = 1101;  // the label's id only tells it apart when drawn

  InsertObjectDialog();

  // The text to insert when OK closed the dialog (empty when no row was chosen), else nullopt.
  std::optional<std::string> Run();

  void OnInitDialog() override;

 private:
  void Fill(bool nokia);
  std::string ChosenText() const;

  std::vector<InsertObjectRow> rows_;
};

}  // namespace phonaria
