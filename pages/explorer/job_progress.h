// What the file manager's jobs show in the progress dialog. The dialog may be null: the
// same workers also run without one.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "app/progress_dialog.h"

namespace phonaria {

// Caption, "connecting" and a range of `items` (at least 1), before the phone is reached.
inline void StartJob(ProgressDialog* dialog, std::string_view caption, int items) {
  if (!dialog) return;
  dialog->SetCaption(std::string(caption));
  dialog->SetText(ProgressDialog::kOperation, "连接手机...");
  dialog->SetRange(ProgressDialog::kProgress, 1, std::max(items, 1));
  dialog->SetPos(ProgressDialog::kProgress, 0);
}

inline void SetOperation(ProgressDialog* dialog, std::string_view text) {
  if (dialog) dialog->SetText(ProgressDialog::kOperation, std::string(text));
}

inline void ShowPath(ProgressDialog* dialog, std::string_view text) {
  if (dialog) dialog->ShowPath(text);
}

inline void Advance(ProgressDialog* dialog, int done) {
  if (dialog) dialog->SetPos(ProgressDialog::kProgress, done);
}

inline bool Cancelled(const ProgressDialog* dialog) { return dialog && dialog->cancelled.load() != 0; }

}  // namespace phonaria
