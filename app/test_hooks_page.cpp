// Test-only commands under "about:blank/test/..." that exercise the page framework from a
// browser: tasks, message boxes from both threads and with each icon, dialogs, the file
// dialog, the folder picker, the progress dialog and a long list. Reachable only when the
// program was started with --test-hooks (or PHONARIA_TEST_HOOKS=1). Results go to the
// work-status pane.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/application.h"
#include "app/file_dialog.h"
#include "app/kit/list_table.h"
#include "app/kit/page_frame.h"
#include "app/kit/page_html.h"
#include "app/page_table.h"
#include "app/progress_dialog.h"
#include "app/remote_dialog.h"
#include "app/shell_state.h"
#include "app/ui.h"
#include "app/ui_loop.h"
#include "app/view.h"

namespace phonaria {

namespace {


// A modal dialog with one control of each kind the test needs. DialogTest reads controls 100
// (edit), 101 (check) and 102 (combo) by number after it closes, so the numbers here and there
// must agree.
class TestDialog : public RemoteDialog {
 public:
  TestDialog() : RemoteDialog("测试对话框", 200, 100) {
    AddControl(MakeControl(100, ControlKind::Edit, 7, 7, 120, 14, "初始"));
    AddControl(MakeControl(101, ControlKind::Check, 7, 26, 120, 10, "选项"));
    DialogControl combo = MakeControl(102, ControlKind::Combo, 7, 40, 120, 60);
    combo.items = {"甲", "乙", "丙"};
    combo.selected = 0;
    AddControl(combo);
    AddControl(MakeControl(103, ControlKind::Button, 135, 7, 50, 14, "复制"));
    AddControl(MakeControl(104, ControlKind::Static, 7, 58, 120, 8));
    DialogControl ok = MakeControl(kIdOk, ControlKind::Button, 80, 78, 50, 14, "确定");
    ok.default_button = true;
    AddControl(ok);
    AddControl(MakeControl(kIdCancel, ControlKind::Button, 135, 78, 50, 14, "取消"));
    // The handlers capture `this`, which holds because DialogTest keeps the dialog on its stack
    // until ShowModal has returned. This one copies the edit's text into the static control 104.
    On(103, "click", [this](const DialogEvent&) { SetText(104, GetText(100)); });
    // The OK button stays disabled while the edit is empty.
    On(100, "change", [this](const DialogEvent&) { Enable(kIdOk, !GetText(100).empty()); });
  }
};

// A long list drawn in the page frame, as a phonebook of thousands of entries is: it keeps
// its scroll position when it is drawn again, and its load handler marks #end. Each drawing
// carries its own number (in #end, after the table) so that a client can tell when the new
// document is complete; its link asks for the next one.
std::string RowsPageHtml(int rows, int render, int sort_column, bool ascending) {
  PageFrame frame{.title = "测试列表"};
  // The link leads back to the "rows=" command with the same count, which raises the render number
  // and publishes again.
  const std::string again = "/test/rows=" + std::to_string(rows);
  frame.links = LinkItemHtml("重新生成", again, false);
  ListTable table({120, 0, 0}, 16);
  std::string& head = table.html();
  // The sort state only reaches the headers; the rows below are generated in index order whichever
  // column is chosen.
  head += SortHeaderHtml("test", 120, 0, "姓名", 0, sort_column, ascending ? 1 : 0);
  head += SortHeaderHtml("test", 0, 1, "号码", 0, sort_column, ascending ? 1 : 0);
  head += SortHeaderHtml("test", 0, -1, "位置", 0, sort_column, ascending ? 1 : 0);
  head += "</tr>\n";
  for (int i = 0; i < rows; ++i) {
    // True for rows 0, 17, 34 and so on, so a long list contains rows of both kinds.
    std::string& row = table.Row(i % 17 == 0);
    row += "<td nowrap><a href=\"/test/status=" + std::to_string(i) + "\">";
    // The angle brackets and ampersand make each row depend on HtmlEscape. The width is measured
    // on the unescaped name, which is what the browser shows.
    const std::string name = "联系人 <" + std::to_string(i) + "> & 公司";
    row += HtmlEscape(name);
    table.Fit(0, TextWidth(name));
    // Adding to 10000000 keeps eight digits for the whole permitted range: row 99999 gives
    // 10099999, so the numbers are equally long.
    const std::string number = "+86139" + std::to_string(10000000 + i);
    row += "</a></td><td>" + number + "</td><td>手机</td></tr>\n";
    table.Fit(1, TextWidth(number));
    table.Fit(2, TextWidth("手机"));
  }
  frame.content = table.Finish();
  frame.content += "<div id=\"end\">" + std::to_string(render) + "</div>\n";
  frame.content += ScriptTag() + "window.onload = function () { document.getElementById('end').className = 'loaded'; }</script>\n";
  frame.scroll_top = SavedScrollTop;
  return PageFrameHtml(frame);
}

// Each command runs one test and returns a Reply, either finished at once or as work to be run
// elsewhere. The names ending in "=" use the text that follows as their argument; the others
// ignore it.
class TestHooks : public PageModule {
 public:
  TestHooks() {
    SetCommands({
        {"sleep=", "测试", [this](std::string_view arg) { return Sleep(Number(arg)); }},
        {"msgbox=", "测试", [](std::string_view arg) { return MessageBoxTest(Number(arg), true); }},
        {"uimsgbox=", "测试", [](std::string_view arg) { return MessageBoxTest(Number(arg), false); }},
        {"icon=", "测试", [](std::string_view arg) { return IconTest(Number(arg)); }},
        {"dialog", "测试", [](std::string_view) { return DialogTest(); }},
        {"file=", "测试", [](std::string_view kind) { return FileTest(std::string(kind)); }},
        {"folder", "测试", [](std::string_view) { return FolderTest(); }},
        {"progress=", "测试", [](std::string_view arg) { return ProgressTest(Number(arg)); }},
        {"menu", "测试", [](std::string_view) { return MenuTest(); }},
        {"script", "测试", [this](std::string_view) { return ScriptTest(); }},
        {"rows=", "测试", [this](std::string_view count) -> Reply {
           // The test page is never the shown one, so it publishes its document itself.
           shown_ = Shown::kRows;
           // The count and render number are set before Publish because Document() builds the page
           // from them. The clamp turns a negative count into 0 and keeps a mistyped one from
           // building an enormous page.
           rows_ = std::clamp(Number(count), 0, 100000);
           ++rows_rendered_;
           KeepScrollPosition();
           Publish();
           return Outcome::kKeep;
         }},
        {"status=", "测试", [](std::string_view text) -> Reply {
           SetStatusText(text);
           return Outcome::kKeep;
         }},
    });
  }

 private:
  // The copy supplies the terminating zero that atoi needs and a string_view lacks. Text without a
  // leading number gives 0, and "12abc" gives 12.
  static int Number(std::string_view text) { return std::atoi(std::string(text).c_str()); }

  Reply Sleep(int ms) {
    // The lambda outlives this call inside the Reply, so `ms` is captured by value.
    return Reply::Work([ms] {
      SetStatusText("测试任务运行中");
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      SetStatusText("测试任务完成");
      return Outcome::kKeep;
    });
  }

  // One lambda serves both commands: "msgbox=" hands it over as work, while "uimsgbox=" runs it
  // right here. Between them they cover the two ways WaitModal waits. A number that matches no
  // button set is shown as a plain OK box.
  static Reply MessageBoxTest(int set, bool worker) {
    auto show = [set] {
      MessageAnswer answer = Ui::MessageBox("测试消息\r\n第二行", MessageIcon::kQuestion, static_cast<MessageButtons>(set));
      SetStatusText("answer=" + std::to_string(static_cast<int>(answer)));
      return Outcome::kKeep;
    };
    if (worker) return Reply::Work(show);
    return show();
  }

  // An OK box with icon 0 (information), 1 (question) or 2 (warning).
  static Reply IconTest(int icon) {
    Ui::MessageBox("测试图标", static_cast<MessageIcon>(std::clamp(icon, 0, 2)), MessageButtons::kOk);
    // The status shows the number as it was given, not the clamped one: "icon=7" displays icon 2
    // and reports 7.
    SetStatusText("icon=" + std::to_string(icon));
    return Outcome::kKeep;
  }

  static Reply DialogTest() {
    TestDialog dialog;
    int code = dialog.ShowModal();
    // The controls are read whatever the code is, so a cancelled dialog reports its contents too.
    SetStatusText("dialog=" + std::to_string(code) + " text=" + dialog.GetText(100) +
                  " check=" + std::to_string(dialog.IsChecked(101)) +
                  " combo=" + std::to_string(dialog.GetSelection(102)));
    return Outcome::kKeep;
  }

  static Reply FileTest(const std::string& kind) {
    // "save" gives a save dialog with a name filled in, "multi" an open dialog for several files,
    // and any other text an open dialog for one file.
    FileChooser dialog(kind != "save", "txt", kind == "save" ? "新文件.txt" : "",
                         kind == "multi" ? FileChooser::kAllowMultiSelect : 0u,
                         "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||");
    dialog.title = "测试文件";
    if (const char* folder = std::getenv("PHONARIA_TEST_FOLDER")) dialog.initial_folder = folder;
    if (dialog.ShowModal() != kIdOk) {
      SetStatusText("file=cancel");
    } else {
      std::string all;
      // Several paths are joined with semicolons, so two files read as "file=/a.txt;/b.txt".
      for (const auto& path : dialog.ChosenPaths()) all += (all.empty() ? "" : ";") + path;
      SetStatusText("file=" + all);
    }
    return Outcome::kKeep;
  }

  static Reply FolderTest() {
    std::string path;
    if (const char* folder = std::getenv("PHONARIA_TEST_FOLDER")) path = folder;
    // `path` goes in as the starting folder and comes out as the chosen one. The condition is
    // evaluated first, so the text is built from the chosen folder.
    SetStatusText(BrowseForFolder("选择目录", path) ? "folder=" + path : std::string("folder=cancel"));
    return Outcome::kKeep;
  }

  static Reply ProgressTest(int items) {
    // The job runs after ProgressTest has returned, so `items` is captured by value.
    return Reply::Job([items](ProgressDialog& dialog) {
      int done = 0, cancelled = 0;
      dialog.SetCaption("正在拷贝...");
      dialog.SetText(ProgressDialog::kOperation, "拷贝文件...");
      dialog.SetRange(ProgressDialog::kProgress, 1, items);
      for (int i = 0; i < items; ++i) {
        // Cancelling is noticed only between items, so it can take about 150 ms to show. If it is
        // seen at i = 3, items 0 to 2 are complete and the status reads "done=3 cancelled=1"; five
        // undisturbed items give "done=5 cancelled=0".
        if (dialog.cancelled) {
          cancelled = 1;
          break;
        }
        dialog.ShowPath("/测试/目录/文件" + std::to_string(i) + ".txt");
        dialog.SetPos(ProgressDialog::kProgress, i + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        done = i + 1;
      }
      SetStatusText("progress done=" + std::to_string(done) + " cancelled=" + std::to_string(cancelled));
      return Outcome::kKeep;
    });
  }

  static Reply MenuTest() {
    // The separator and the grayed 4003 cannot be chosen: PopupMenu returns 0 for them, as it does
    // when the menu is dismissed.
    std::vector<MenuItem> menu = {{4001, "第一项"}, MenuItem::Separator(), {4002, "第二项"}, {4003, "灰色", true}};
    int id = Ui::PopupMenu(menu);
    SetStatusText("menu=" + std::to_string(id));
    return Outcome::kKeep;
  }

  std::string Document() const override {
    // The page follows `shown_`, which the rows and script commands set before they publish. Until
    // one of them has run, the document is empty.
    switch (shown_) {
      case Shown::kRows: return RowsPageHtml(rows_, rows_rendered_, sort_column(), sort_ascending());
      case Shown::kScript:
        // A script function the script command calls once the page is published.
        return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head><body>"
               "<div id=out>未调用</div>" +
               ScriptTag() +
               "function hello(a, b) { document.getElementById('out').textContent = "
               "'hello ' + a + ' ' + b; }</script></body></html>";
      case Shown::kNothing: break;
    }
    return {};
  }

  Reply ScriptTest() {
    shown_ = Shown::kScript;
    Publish();
    // This must follow Publish, since hello() exists only in the page just published; it writes
    // "hello 中文 二" into the "out" element. The page defines no function called "missing", so the
    // second call tests a name that is not there.
    CallPageScript("hello", "中文", "二");
    CallPageScript("missing");
    return Outcome::kKeep;
  }

 private:
  enum class Shown { kNothing, kRows, kScript };
  // Stays set after a command ends, so a later request for the document gives the page published
  // last.
  Shown shown_ = Shown::kNothing;
  int rows_ = 0;
  // Goes up by one with each "rows=" command and is written into the page's #end element.
  int rows_rendered_ = 0;
};

}  // namespace

// Registers the test module as a hidden page; each call of `make` builds a new TestHooks with its
// own state.
PageEntry TestHooksPageEntry() {
  PageEntry entry;
  entry.key = "test";
  entry.title = "测试";
  entry.hidden = true;
  entry.make = [] { return std::unique_ptr<PageModule>(std::make_unique<TestHooks>()); };
  return entry;
}

}  // namespace phonaria
