#include "app/progress_dialog.h"

#include <chrono>
#include <thread>

#include "app/page_module.h"
#include "app/ui.h"
#include "app/util/path_compact.h"
#include "app/ui_loop.h"

namespace phonaria {

ProgressDialog::ProgressDialog(Job job) : RemoteDialog("", 191, 72), job_(std::move(job)) {
  AddControl(MakeControl(kOperation, ControlKind::Static, 4, 5, 181, 8));
  AddControl(MakeControl(kPath, ControlKind::Static, 4, 16, 182, 8));
  AddControl(MakeControl(kProgress, ControlKind::Progress, 4, 31, 182, 8));
  AddControl(MakeControl(kSummary, ControlKind::Static, 4, 43, 182, 8));
  AddControl(MakeControl(kCancel, ControlKind::Button, 136, 54, 50, 14, "取消(&C)"));
}

void ProgressDialog::Run(Job job) {
  ProgressDialog dialog(std::move(job));
  dialog.ShowModal();
  // The job closes the dialog as its last step; its thread ends right after.
  while (IsTaskRunning() && !UiLoop::Get().quitting()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ReapWorkerThread();
}

void ProgressDialog::OnShown() {
  cancelled = 0;
  const bool started = StartWorkerThread([this] {
    job_(*this);
    Close();
  });
  // Nothing would ever close the dialog: close it here.
  if (!started) Close();
}

void ProgressDialog::OnEvent(const DialogEvent& event) {
  if (event.control == kCancel && event.type == "click") {
    if (!IsEnabled(kCancel)) return;
    cancelled = 1;
    SetCaption("正在取消操作...");
    Enable(kCancel, false);
    return;
  }
}

void ProgressDialog::ShowPath(std::string_view path) {
  // MAX_PATH-sized buffer, then shortened to what fits the control (182 units ≈ 45 chars).
  std::string text(path.substr(0, 259));
  SetText(kPath, CompactPath(text, 45));
}

void ProgressDialog::Close() { EndDialog(kIdOk); }

}  // namespace phonaria
