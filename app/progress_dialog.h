// The modal progress dialog (dialog 2000) that runs a page task around a long job; the task
// body gets the dialog as its argument, updates the controls, reads `cancelled` between
// items and calls Close() when it has finished.
#pragma once

#include <atomic>
#include <string_view>

#include "app/page_module.h"
#include "app/remote_dialog.h"

namespace phonaria {

class ProgressDialog : public RemoteDialog {
 public:
  enum : int { kOperation = 1001, kPath = 1002, kSummary = 1003, kProgress = 2000, kCancel = 1005 };

  // Runs the dialog modally; `callback` runs on the worker thread with the dialog as
  // argument. Returns when the task has closed the dialog.
  static void Run(PageModule* owner, PageModule::TaskCallback callback);

  ProgressDialog(PageModule* owner, PageModule::TaskCallback callback);

  // Shows a path in control 1002, shortened in the middle to fit the control.
  void ShowPath(std::string_view path);
  // Ends the modal loop (the task's "WM_CLOSE"); thread-safe.
  void Close();

  std::atomic<int> cancelled{0};

  void OnInitDialog() override;
  void OnEvent(const DialogEvent& event) override;

 private:
  PageModule* owner_;
  PageModule::TaskCallback callback_;
};

// Shortens a path to at most `max_chars` characters by replacing its middle with "...",
// keeping the last component whole when it fits.
std::string CompactPath(std::string_view path, std::size_t max_chars);

}  // namespace phonaria
