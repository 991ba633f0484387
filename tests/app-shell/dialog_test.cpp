// Remote dialogs and the progress dialog's path shortening, without a browser: events are
// delivered the way the HTTP side delivers them.
#include <gtest/gtest.h>

#include "app/progress_dialog.h"
#include "app/remote_dialog.h"
#include "app/ui.h"
#include "app/ui_loop.h"

namespace phonaria {
namespace {

TEST(CompactPath, KeepsShortPathsAndTheLastComponent) {
  EXPECT_EQ(CompactPath("/a/b.txt", 45), "/a/b.txt");
  EXPECT_EQ(CompactPath("/very/long/folder/name/that/goes/on/file.txt", 20), "/very/lo.../file.txt");
  // Counting is by character, so Chinese names are never cut inside a character.
  std::string shortened = CompactPath("/目录一/目录二/目录三/目录四/文件名.txt", 14);
  EXPECT_EQ(shortened, "/目录.../文件名.txt");
  EXPECT_EQ(CompactPath("/x/a-very-long-file-name-indeed.txt", 10), "...eed.txt");
}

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
  void OnInitDialog() override {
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
  EXPECT_EQ(dialog.DoModal(), 42);
  EXPECT_EQ(dialog.GetText(10), "新文字");
  EXPECT_TRUE(dialog.IsChecked(11));
  EXPECT_EQ(dialog.GetSelection(12), 1);
  EXPECT_FALSE(dialog.IsOpen());
  // Events for a dialog that has closed are dropped.
  RemoteDialog::DeliverEvent(dialog.dialog_id(), 10, "change", "迟到");
  EXPECT_EQ(dialog.GetText(10), "新文字");
}

}  // namespace
}  // namespace phonaria
