// Remote dialogs without a browser: events are delivered the way the HTTP side delivers them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/progress_dialog.h"
#include "app/remote_dialog.h"
#include "app/ui.h"
#include "app/ui_loop.h"

namespace phonaria {
namespace {

class EchoDialog : public RemoteDialog {
 public:
  EchoDialog() : RemoteDialog("回显", 100, 50) {
    AddControl(MakeControl(10, ControlKind::Edit, 0, 0, 50, 12, "起"));
    AddControl(MakeControl(11, ControlKind::Check, 0, 14, 50, 10, "勾"));
    DialogControl list = MakeControl(12, ControlKind::ListBox, 0, 26, 50, 20);
    list.items = {"a", "b"};
    AddControl(list);
    AddControl(MakeControl(13, ControlKind::Button, 60, 0, 30, 12, "停"));
    On(13, "click", [this](const DialogEvent&) { EndDialog(42); });
  }
  void OnShown() override {
    const int id = dialog_id();
    // What the browser would send: a typed text, a tick, a selection, clicks on a disabled
    // and an enabled button.
    UiLoop::Get().Post([id] {
      RemoteDialog::DeliverEvent(id, 10, "change", "新文字");
      RemoteDialog::DeliverEvent(id, 11, "click", "1");
      RemoteDialog::DeliverEvent(id, 12, "select", "5");  // out of range: no selection
      RemoteDialog::DeliverEvent(id, 12, "select", "1");
    });
    Enable(13, false);
    UiLoop::Get().Post([id] { RemoteDialog::DeliverEvent(id, 13, "click", ""); });
    UiLoop::Get().Post([this, id] {
      EXPECT_TRUE(IsOpen()) << "a disabled button sends nothing";
      Enable(13, true);
      RemoteDialog::DeliverEvent(id, 13, "click", "");
    });
  }
};

TEST(RemoteDialog, EventsUpdateControlsAndRunHandlers) {
  // This thread is the UI thread: the dialog runs a nested loop on it.
  UiLoop::Get().RunUntil([] { return true; });
  EchoDialog dialog;
  EXPECT_EQ(dialog.ShowModal(), 42);
  EXPECT_EQ(dialog.GetText(10), "新文字");
  EXPECT_TRUE(dialog.IsChecked(11));
  EXPECT_EQ(dialog.GetSelection(12), 1);
  EXPECT_FALSE(dialog.IsOpen());
  // Events for a dialog that has closed are dropped.
  RemoteDialog::DeliverEvent(dialog.dialog_id(), 10, "change", "迟到");
  EXPECT_EQ(dialog.GetText(10), "新文字");
}

// A dialog of the worker thread whose handler ends it and then still uses it, as a handler
// that ends the dialog and updates its controls does.
class LateDialog : public RemoteDialog {
 public:
  LateDialog() : RemoteDialog("迟", 100, 50) {
    AddControl(MakeControl(10, ControlKind::Edit, 0, 0, 50, 12, ""));
    AddControl(MakeControl(13, ControlKind::Button, 60, 0, 30, 12, "停"));
    On(13, "click", [this](const DialogEvent&) {
      EndDialog(7);
      // The worker returns from ShowModal now and destroys the dialog unless it waits.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      SetText(10, "handled");
    });
  }
  void OnShown() override {
    const int id = dialog_id();
    UiLoop::Get().Post([id] { RemoteDialog::DeliverEvent(id, 13, "click", ""); });
  }
};

TEST(RemoteDialog, WorkerDialogOutlivesTheEventBeingDelivered) {
  UiLoop::Get().RunUntil([] { return true; });
  std::atomic<int> code{0};
  std::thread worker([&] {
    LateDialog dialog;
    code = dialog.ShowModal();
  });
  ASSERT_TRUE(UiLoop::Get().RunUntil([&] { return code.load() != 0; }));
  worker.join();
  EXPECT_EQ(code.load(), 7);
}

}  // namespace
}  // namespace phonaria
