// The view's dispatch and the page-module command protocol, with recording modules in
// place of the pages.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/page_table.h"
#include "app/settings/settings.h"
#include "app/shell_state.h"
#include "app/ui_loop.h"
#include "app/view.h"

namespace phonaria {
namespace {

// One handler run: the table index of the page whose handler ran, and the command as that handler
// rebuilds it, including the text after "get=" or "value=".
struct Call {
  int page;
  std::string command;
};
// These logs are globals because the view creates the pages itself and the tests hold no pointer
// to them. All page types write to the same logs, so entries carry the page index where it
// matters.
std::vector<Call> calls;
std::vector<int> renders;
std::vector<SortChange> sort_changes;
std::vector<int> task_done;
int news_checks = 0;
std::vector<std::string> landed;  // what value-returning work handed to its page
bool landed_on_ui = false;
bool body_on_worker = false;

// The page hook that throws in the busy-state probes.
enum class Hook { kNone, kDocument, kTaskDone, kBackgroundCheck };
Hook throwing = Hook::kNone;
// Hooks call this before recording anything, so a hook that throws leaves no entry in renders or
// task_done.
void MaybeThrow(Hook hook) {
  if (throwing == hook) throw std::runtime_error("probe");
}

// The index is a template argument so that the handlers, which capture nothing, can still say
// which page they belong to. Each index is a separate type with its own command table.
template <int Index>
class RecordingPage : public PageModule, public BackgroundCheck {
 public:
  // A name ending in "=" matches as a prefix and its handler receives the rest; other names must
  // match whole. The second field is the status text shown for the command's address.
  RecordingPage() {
    SetCommands({
        {"", "", [](std::string_view) -> Reply {
           calls.push_back({Index, ""});
           return Outcome::kRedraw;
         }},
        {"read", "读", [](std::string_view) -> Reply {
           calls.push_back({Index, "read"});
           return Outcome::kRedraw;
         }},
        {"get=", "取", [](std::string_view what) -> Reply {
           calls.push_back({Index, "get=" + std::string(what)});
           return Outcome::kRedraw;
         }},
        {"task", "", [](std::string_view) {
           calls.push_back({Index, "task"});
           return Reply::Work([] { return Outcome::kRedraw; });
         }},
        {"throws", "", [](std::string_view) {
           calls.push_back({Index, "throws"});
           // The handler itself succeeds here; the exception comes later, from the work body,
           // which is a different failure path from a throwing handler.
           return Reply::Work([]() -> Outcome { throw std::runtime_error("lost"); });
         }},
        {"value=", "", [](std::string_view what) {
           calls.push_back({Index, "value=" + std::string(what)});
           // Two-part work: the first callable runs on the task thread and returns a value, the
           // second receives that value on the UI thread. The argument is copied into a string
           // because the body runs after the handler has returned, when the viewed text may be
           // gone.
           return Reply::Work(
               [what = std::string(what)] {
                 body_on_worker = IsTaskThread();
                 if (what == "throw") throw std::runtime_error("lost");
                 return std::vector<std::string>{what, "read"};
               },
               [](std::vector<std::string> result) {
                 landed_on_ui = UiLoop::Get().IsUiThread();
                 landed = std::move(result);
                 return Outcome::kRedraw;
               });
         }},
        {"quiet", "", [](std::string_view) -> Reply {
           calls.push_back({Index, "quiet"});
           return Outcome::kKeep;
         }},
    });
  }
  std::string Document() const override {
    MaybeThrow(Hook::kDocument);
    renders.push_back(Index);
    return {};
  }
  Reply CheckInBackground() override {
    MaybeThrow(Hook::kBackgroundCheck);
    return Reply::Work([] {
      // Counted inside the body, not in CheckInBackground itself, so the number shows that the
      // work really ran.
      ++news_checks;
      return Outcome::kRedraw;  // asks for a redraw, but the page is not shown
    });
  }

 protected:
  void OnSortChanged(SortChange change) override { sort_changes.push_back(change); }
  void OnTaskDone(Outcome) override {
    MaybeThrow(Hook::kTaskDone);
    task_done.push_back(Index);
  }
};

template <int I>
std::unique_ptr<PageModule> MakeRecording() {
  return std::make_unique<RecordingPage<I>>();
}

// show_command has to be a command in the table of the page that uses this entry, since
// ShowBackgroundNews runs it there; "read" is one.
constexpr BackgroundCheckTexts kCheck = {.menu = "检查", .period_menu = "自动检查", .nothing_found = "无",
                                         .found = "有%i", .period_section = "Test", .period_key = "Period",
                                         .show_command = "read"};

constexpr FileMenuCommand kHelpFileMenu[] = {{.command = "quiet", .text = "静"}};

// A page's number is its position here, and the template index must agree with it, because the
// tests compare the recorded index with current_page(). Moving a row without renumbering breaks
// those comparisons. Only sms, number 1, has a background check, and only help, number 8, has File
// menu commands.
const PageEntry kTable[] = {
    {.key = "info", .title = "一", .toolbar_text = "一", .make = MakeRecording<0>},
    {.key = "sms", .title = "二", .toolbar_text = "二", .make = MakeRecording<1>, .background_check = &kCheck},
    {.key = "logo", .title = "三", .toolbar_text = "三", .make = MakeRecording<2>},
    {.key = "ringtone", .title = "四", .toolbar_text = "四", .make = MakeRecording<3>},
    {.key = "vcard", .title = "五", .toolbar_text = "五", .make = MakeRecording<4>},
    {.key = "vcalendar", .title = "六", .toolbar_text = "六", .make = MakeRecording<5>},
    {.key = "ebook", .title = "七", .toolbar_text = "七", .make = MakeRecording<6>},
    {.key = "explorer", .title = "八", .toolbar_text = "八", .make = MakeRecording<7>, .file_pane = true},
    {.key = "help", .title = "九", .toolbar_text = "九", .make = MakeRecording<8>, .file_menu = kHelpFileMenu},
};

// Gives each test a new view over the recording table and empties the global logs first. A new
// view takes its start page from the settings, which outlive a single test, so tests that depend
// on the shown page navigate to it explicitly.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    renders.clear();
    sort_changes.clear();
    task_done.clear();
    news_checks = 0;
    landed.clear();
    landed_on_ui = body_on_worker = false;
    throwing = Hook::kNone;
    BusyFlag = 0;
    view_ = std::make_unique<View>(kTable);
  }
  void TearDown() override { view_.reset(); }
  std::unique_ptr<View> view_;
};

// Navigate returns whether the view takes the address over, which is separate from whether a
// command runs: an unknown command of a known page is cancelled yet calls nothing. "vcardx/" is
// not mistaken for "vcard/", matching respects case, and anything from a \x01 byte on is ignored,
// so "read\x01more" runs "read".
TEST_F(DispatchTest, KeysMatchOnlyWithTheirSlash) {
  struct Case {
    const char* address;
    bool cancelled;
    int page;  // -1: no module called
    const char* command;
  };
  const Case cases[] = {
      {"about:blank/vcard/", true, 4, ""},
      {"about:blank/vcalendar/", true, 5, ""},
      {"about:blank/vcardx/", false, -1, ""},
      {"about:blank/info", false, -1, ""},
      {"about:blank/info/read", true, 0, "read"},
      {"about:blank/sms/read\x01more", true, 1, "read"},
      {"about:blank/help/get=news\x01/info/x", true, 8, "get=news"},
      // Only exact commands (or a "key=" prefix) of the page's table do anything.
      {"about:blank/info/readsomething", true, -1, ""},
      {"about:blank/info/rea", true, -1, ""},
      {"about:blank/info/get", true, -1, ""},
      {"about:blank/info/Read", true, -1, ""},
      {"http://example.com/info/", true, -1, ""},
      {"about:blank", false, -1, ""},
      {"About:blank/info/", false, -1, ""},
      {"javascript:void(0)", false, -1, ""},
  };
  for (const Case& c : cases) {
    calls.clear();
    // Cleared for each row so that one command left busy fails only its own check instead of
    // making the later rows look refused.
    BusyFlag = 0;
    EXPECT_EQ(view_->Navigate(c.address), c.cancelled) << c.address;
    if (c.page < 0) {
      EXPECT_TRUE(calls.empty()) << c.address;
    } else {
      ASSERT_EQ(calls.size(), 1u) << c.address;
      EXPECT_EQ(calls[0].page, c.page) << c.address;
      EXPECT_EQ(calls[0].command, c.command) << c.address;
      EXPECT_EQ(view_->current_page(), c.page);
    }
    EXPECT_EQ(BusyFlag.load(), 0) << "the command completed: " << c.address;
  }
}

// While busy, even "vcardx/" is cancelled, although an idle view lets it through, and the status
// text is the working message whatever the address.
TEST_F(DispatchTest, BusyRefusesEveryAddress) {
  BusyFlag = 1;
  EXPECT_TRUE(view_->Navigate("about:blank/sms/"));
  EXPECT_TRUE(view_->Navigate("about:blank/vcardx/"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(view_->StatusTextFor("about:blank/info/sort=1"), "工作中...");
  BusyFlag = 0;
}

TEST_F(DispatchTest, UnknownCommandsNeitherSwitchPagesNorStayBusy) {
  view_->Navigate("about:blank/info/");
  const std::uint64_t before = view_->dispatched();
  // "read" has no trailing "=", so it matches only as a whole and "read=check" is unknown. The
  // refusal must come before the page switch: page 0 stays current.
  view_->Navigate("about:blank/sms/read=check");
  EXPECT_EQ(view_->current_page(), 0);
  EXPECT_EQ(BusyFlag.load(), 0);
  EXPECT_EQ(view_->dispatched(), before + 1) << "a refused address still counts as processed";
}

TEST_F(DispatchTest, FileMenuCommandsRunBesideTheShownPageOnlyWhenListed) {
  view_->Navigate("about:blank/logo/");
  calls.clear();
  struct Case {
    const char* item;
    bool runs;
  };
  const Case cases[] = {
      {"help/quiet", true},
      {"help/read", false},  // a command of the page, but not one of its File menu
      {"sms/quiet", false},  {"help/", false}, {"help", false}, {"/quiet", false}, {"", false},
  };
  for (const Case& c : cases) {
    calls.clear();
    const std::uint64_t before = view_->dispatched();
    // Items have the form "key/command" and are looked up in that page's file_menu list. The
    // dispatched count rises by one for refused items as well.
    view_->RunFileMenuCommand(c.item);
    EXPECT_EQ(view_->dispatched(), before + 1) << c.item;
    EXPECT_EQ(calls.size(), c.runs ? 1u : 0u) << c.item;
    if (c.runs) {
      EXPECT_EQ(calls[0].page, 8);
    }
    EXPECT_EQ(view_->current_page(), 2) << "the shown page stays: " << c.item;
    EXPECT_EQ(BusyFlag.load(), 0) << c.item;
  }
  // The same item ran in the table above, so an empty log here can only come from the busy flag.
  BusyFlag = 1;
  calls.clear();
  view_->RunFileMenuCommand("help/quiet");
  EXPECT_TRUE(calls.empty()) << "nothing starts while busy";
  BusyFlag = 0;
}

TEST_F(DispatchTest, BackgroundCheckRunsWithoutShowingItsPage) {
  view_->Navigate("about:blank/info/");
  renders.clear();
  ASSERT_TRUE(view_->RunBackgroundCheck());
  // The completion is delivered through this thread's loop, which is not running yet, so the flag
  // is still set at this point.
  EXPECT_EQ(BusyFlag.load(), 1);
  // Runs the UI loop on the test's own thread until the condition holds. Without it the completion
  // would stay queued and the flag would never clear.
  ASSERT_TRUE(UiLoop::Get().RunUntil([] { return BusyFlag == 0; }));
  EXPECT_EQ(news_checks, 1);
  EXPECT_EQ(view_->current_page(), 0);
  // The completion went to the checking module, and nothing was drawn over the shown page.
  EXPECT_EQ(task_done, (std::vector<int>{1}));
  EXPECT_TRUE(renders.empty());
  // Restoring with news shows the checking page's command.
  calls.clear();
  view_->ShowBackgroundNews();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].page, 1);
  EXPECT_EQ(calls[0].command, "read");
}

// The sort commands are absent from the page's own command table, yet they work and reach the page
// through OnSortChanged. Each one redraws, so three commands give three renders; one column change
// and two order changes are reported.
TEST_F(DispatchTest, SortCommandsAndLabels) {
  view_->Navigate("about:blank/vcard/sort=3");
  PageModule* module = view_->ExistingModule(4);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->sort_column(), 3);
  view_->Navigate("about:blank/vcard/sortorder=0");
  EXPECT_FALSE(module->sort_ascending());
  view_->Navigate("about:blank/vcard/sortorder=1");
  EXPECT_TRUE(module->sort_ascending());
  EXPECT_EQ(sort_changes, (std::vector<SortChange>{SortChange::kColumn, SortChange::kOrder, SortChange::kOrder}));
  EXPECT_EQ(renders, (std::vector<int>{4, 4, 4}));

  // Label queries neither render nor touch the busy flag.
  renders.clear();
  // Labels follow the same matching rules as commands: "get=x" finds the "get=" entry, while
  // "readx" finds nothing and gives an empty text. An address outside the pages, such as
  // "res:thing", is shown as it is.
  EXPECT_EQ(view_->StatusTextFor("about:blank/vcard/sort=1"), "按该列排序");
  EXPECT_EQ(view_->StatusTextFor("about:blank/vcard/sortorder=1"), "按升降序排序");
  EXPECT_EQ(view_->StatusTextFor("about:blank/vcard/read"), "读");
  EXPECT_EQ(view_->StatusTextFor("about:blank/vcard/readx"), "");
  EXPECT_EQ(view_->StatusTextFor("about:blank/vcard/get=x"), "取");
  EXPECT_EQ(view_->StatusTextFor("about:blank/vcard/other"), "");
  EXPECT_EQ(view_->StatusTextFor("about:blank/info/sort=1"), "");
  EXPECT_EQ(view_->StatusTextFor("a...b"), "就绪");
  EXPECT_EQ(view_->StatusTextFor("res:thing"), "res:thing");
  EXPECT_TRUE(renders.empty());
  EXPECT_EQ(BusyFlag.load(), 0);
}

// Starting from another page separates the module that started the task from the one shown before:
// both logs must name page 1, not page 2.
TEST_F(DispatchTest, TaskCompletionGoesToTheModuleThatStartedIt) {
  view_->Navigate("about:blank/logo/");
  renders.clear();
  view_->Navigate("about:blank/sms/task");  // switches to the SMS page
  EXPECT_EQ(BusyFlag.load(), 1) << "busy until the task's completion arrives";
  ASSERT_TRUE(UiLoop::Get().RunUntil([] { return BusyFlag == 0; }));
  // A single entry means the switch to the page draws nothing by itself; the drawing waits for the
  // finished task's kRedraw.
  EXPECT_EQ(renders, (std::vector<int>{1}));
  EXPECT_EQ(task_done, (std::vector<int>{1}));

  // A completion that keeps the page leaves it as it was and accepts commands again.
  renders.clear();
  // This handler answers with an outcome instead of work, so the flag is already clear when
  // Navigate returns and no loop run is needed.
  view_->Navigate("about:blank/sms/quiet");
  EXPECT_TRUE(renders.empty());
  EXPECT_EQ(BusyFlag.load(), 0);

  // A task body that throws still ends the busy state, leaving the page as it was.
  view_->Navigate("about:blank/sms/throws");
  ASSERT_TRUE(UiLoop::Get().RunUntil([] { return BusyFlag == 0; }));
  EXPECT_TRUE(renders.empty());
  view_->Navigate("about:blank/sms/read");
  EXPECT_EQ(renders, (std::vector<int>{1}));
}

// Work hands its result to the page by value on the UI thread; a body that throws hands
// nothing and leaves the page as it was.
TEST_F(DispatchTest, WorkResultsArriveByValueOnTheUiThread) {
  view_->Navigate("about:blank/sms/");
  renders.clear();
  view_->Navigate("about:blank/sms/value=inbox");
  // The flag clears only after the result has been handed over, so the globals written by both
  // callables can be read once this returns.
  ASSERT_TRUE(UiLoop::Get().RunUntil([] { return BusyFlag == 0; }));
  EXPECT_TRUE(body_on_worker);
  EXPECT_TRUE(landed_on_ui);
  EXPECT_EQ(landed, (std::vector<std::string>{"inbox", "read"}));
  EXPECT_EQ(renders, (std::vector<int>{1}));
  EXPECT_EQ(task_done, (std::vector<int>{1}));

  // Emptied because the first command filled it; only then does an empty vector prove that the
  // second callable was skipped.
  landed.clear();
  renders.clear();
  view_->Navigate("about:blank/sms/value=throw");
  ASSERT_TRUE(UiLoop::Get().RunUntil([] { return BusyFlag == 0; }));
  EXPECT_TRUE(landed.empty());
  EXPECT_TRUE(renders.empty());
}

// A page hook that throws ends its command like a failed handler: the program is not left
// busy, its loop goes on, and the next command runs.
TEST_F(DispatchTest, ThrowsInPageHooksNeverLeaveTheProgramBusy) {
  // The three probes fail at different stages: while drawing after a handler, when a finished task
  // is reported, and before any background work exists.
  struct Probe {
    Hook hook;
    const char* name;
    std::function<void(View&)> start;
  };
  const Probe probes[] = {
      {Hook::kDocument, "document", [](View& view) { view.Navigate("about:blank/sms/read"); }},
      {Hook::kTaskDone, "task done", [](View& view) { view.Navigate("about:blank/sms/task"); }},
      {Hook::kBackgroundCheck, "background check", [](View& view) { view.RunBackgroundCheck(); }},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.name);
    view_->Navigate("about:blank/info/");
    // Armed only after the info page has been drawn, so the exception falls in the probed command
    // and not in the preparation.
    throwing = probe.hook;
    probe.start(*view_);
    ASSERT_TRUE(UiLoop::Get().RunUntil([] { return BusyFlag == 0; }));
    // Disarmed before the follow-up command, whose own drawing would otherwise throw again in the
    // document probe.
    throwing = Hook::kNone;
    calls.clear();
    renders.clear();
    view_->Navigate("about:blank/sms/read");
    EXPECT_EQ(calls.size(), 1u) << "the next command runs";
    EXPECT_EQ(renders, (std::vector<int>{1}));
    EXPECT_EQ(BusyFlag.load(), 0);
  }
}

// The second task can set its flag only if the exception from the first neither escapes RunUntil
// nor stops the loop.
TEST(UiLoopTest, ATaskThatThrowsLeavesTheLoopRunning) {
  bool after = false;
  UiLoop::Get().Post([] { throw std::runtime_error("probe"); });
  UiLoop::Get().Post([&after] { after = true; });
  EXPECT_TRUE(UiLoop::Get().RunUntil([&after] { return after; }));
}

TEST_F(DispatchTest, PageIndexIsSavedAndBadValuesStartOnInformation) {
  view_->Navigate("about:blank/ebook/");
  view_.reset();
  // The default of -5 is no page number, so a missing setting cannot pass for a saved one.
  EXPECT_EQ(Settings::Global().GetInt("Settings", "Page", -5), 6);
  EXPECT_EQ(Settings::Global().GetString("Settings", "PageKey"), "ebook");
  // The key wins over the number: a page inserted before it does not move the start page.
  Settings::Global().SetInt("Settings", "Page", 2);
  {
    View view{kTable};
    EXPECT_EQ(view.current_page(), 6);
  }
  // Settings of before the key, or a key no page has, fall back on the number.
  for (const char* key : {"", "gone"}) {
    // Both settings are written again on each pass, because a view saves its own page and would
    // otherwise decide what the next one reads.
    Settings::Global().SetString("Settings", "PageKey", key);
    Settings::Global().SetInt("Settings", "Page", 3);
    View view{kTable};
    EXPECT_EQ(view.current_page(), 3) << key;
  }
  // The valid numbers are 0 to 8, so 9 is the first one past the table and -1 the first below it;
  // both fall back to page 0.
  for (int bad : {9, -1}) {
    Settings::Global().SetString("Settings", "PageKey", "");
    Settings::Global().SetInt("Settings", "Page", bad);
    View view{kTable};
    EXPECT_EQ(view.current_page(), 0) << bad;
  }
  view_ = std::make_unique<View>(kTable);
}

// Writes gather until PublishDocument, so the first publication holds both paragraphs joined. The
// first write after a publication starts a new document instead of adding to the old one.
TEST_F(DispatchTest, DocumentWritesKeepTheScrollPositionOnRequest) {
  view_->set_reported_scroll_top(240);
  // A start value of -1 is neither of the expected results, so 240 and later 0 must both have been
  // stored by WriteDocument.
  SavedScrollTop = -1;
  view_->WriteDocument("<p>a</p>", true);
  EXPECT_EQ(SavedScrollTop, 240);
  view_->WriteDocument("<p>b</p>", false);
  view_->PublishDocument();
  EXPECT_EQ(view_->PublishedDocument().first, "<p>a</p><p>b</p>");
  view_->WriteDocument("<p>c</p>", true);
  // The reported 240 belonged to the earlier document; asking to keep the position now stores 0,
  // since nothing has been reported for the new one.
  EXPECT_EQ(SavedScrollTop, 0);
  view_->PublishDocument();
  EXPECT_EQ(view_->PublishedDocument().first, "<p>c</p>");
}

}  // namespace
}  // namespace phonaria
