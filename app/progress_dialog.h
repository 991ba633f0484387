// The modal progress dialog (dialog 2000) that runs a long job on the worker thread; the job
// gets the dialog, updates the controls and reads `cancelled` between items; the dialog
// closes when the job returns.
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

#include "app/remote_dialog.h"

namespace phonaria {

class ProgressDialog : public RemoteDialog {
 public:
  enum : int { kOperation = 1001, kPath = 1002, kSummary = 1003, kProgress = 2000, kCancel = 1005 };

  using Job = std::function<void(ProgressDialog& dialog)>;

  // Runs the dialog modally with `job` on the worker thread. Returns once the job has
  // returned and its thread has ended (at once when the thread could not be started).
  static void Run(Job job);

  explicit ProgressDialog(Job job);

  // Shows a path in control 1002, shortened in the middle to fit the control.
  void ShowPath(std::string_view path);
  // Ends the modal loop; thread-safe.
  void Close();

  std::atomic<int> cancelled{0};

  void OnShown() override;
  void OnEvent(const DialogEvent& event) override;

 private:
  Job job_;
};

}  // namespace phonaria
