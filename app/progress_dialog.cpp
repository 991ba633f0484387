#include "app/progress_dialog.h"

#include <chrono>
#include <thread>

#include "app/ui.h"
#include "app/ui_loop.h"

namespace phonaria {

std::string CompactPath(std::string_view path, std::size_t max_chars) {
  // Paths may hold multi-byte characters: count and cut on UTF-8 boundaries.
  auto is_start = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::size_t chars = 0;
  for (char c : path) chars += is_start(c);
  if (chars <= max_chars) return std::string(path);
  if (max_chars < 4) return "...";
  std::size_t slash = path.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash);
  std::size_t last_chars = 0;
  for (char c : last) last_chars += is_start(c);
  std::string result;
  if (last_chars + 3 < max_chars) {
    std::size_t head_chars = max_chars - 3 - last_chars, taken = 0, i = 0;
    for (; i < path.size(); ++i) {
      if (is_start(path[i])) {
        if (taken == head_chars) break;
        ++taken;
      }
    }
    result = std::string(path.substr(0, i)) + "..." + std::string(last);
  } else {
    // Only the tail of the last component fits.
    std::size_t keep = max_chars - 3, seen = 0, i = path.size();
    while (i > 0 && seen < keep) {
      --i;
      if (is_start(path[i])) ++seen;
    }
    result = "..." + std::string(path.substr(i));
  }
  return result;
}

ProgressDialog::ProgressDialog(PageModule* owner, PageModule::TaskCallback callback)
    : RemoteDialog("", 191, 72), owner_(owner), callback_(std::move(callback)) {
  AddControl(MakeControl(kOperation, ControlKind::Static, 4, 5, 181, 8));
  AddControl(MakeControl(kPath, ControlKind::Static, 4, 16, 182, 8));
  AddControl(MakeControl(kProgress, ControlKind::Progress, 4, 31, 182, 8));
  AddControl(MakeControl(kSummary, ControlKind::Static, 4, 43, 182, 8));
  AddControl(MakeControl(kCancel, ControlKind::Button, 136, 54, 50, 14, "取消(&C)"));
}

void ProgressDialog::Run(PageModule* owner, PageModule::TaskCallback callback) {
  ProgressDialog dialog(owner, std::move(callback));
  dialog.DoModal();
  // The task closes the dialog as its last step; let it return before the dialog goes.
  for (int i = 0; i < 500 && IsTaskRunning() && !UiLoop::Get().quitting(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ReapWorkerThread();
}

void ProgressDialog::OnInitDialog() {
  cancelled = 0;
  owner_->taskCallback = callback_;
  owner_->taskArgument = this;
  PageModule* owner = owner_;
  bool started = StartWorkerThread([owner] {
    if (owner->taskCallback) owner->taskCallback(owner->taskArgument);
  });
  if (!started) {
    owner_->CompleteTask(0);
    // Nothing would ever close the dialog: close it here.
    Close();
  }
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

void ProgressDialog::Close() { EndDialog(MbOk); }

}  // namespace phonaria
