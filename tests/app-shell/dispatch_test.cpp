// The view's dispatch and the page-module command protocol, with recording modules in
// place of the pages.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/page_registry.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "app/ui_loop.h"
#include "app/view.h"

namespace phonaria {
namespace {

struct Call {
  int page;
  std::string command;
};
std::vector<Call> calls;
std::vector<int> renders;
std::vector<int> sort_changes;

template <int Index>
class RecordingPage : public PageModule {
 public:
  std::optional<std::string> Command(std::string_view command, bool execute) override {
    if (!execute) return PageModule::Command(command, execute);
    calls.push_back({Index, std::string(command)});
    if (command == "task") {
      StartTask([this](void*) { CompleteTask(1); });
      return std::nullopt;
    }
    if (command == "quiet") {
      CompleteTask(0);
      return std::nullopt;
    }
    return PageModule::Command(command, execute);
  }
  void Render() override { renders.push_back(Index); }
  void OnSortChanged(int which) override { sort_changes.push_back(which); }
};

template <int... I>
void RegisterAll(std::integer_sequence<int, I...>) {
  (SetPageFactory(I, [] { return std::unique_ptr<PageModule>(new RecordingPage<I>); }), ...);
}

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAll(std::make_integer_sequence<int, kPageCount>());
    calls.clear();
    renders.clear();
    sort_changes.clear();
    BusyFlag = 0;
    view_ = std::make_unique<View>();
  }
  void TearDown() override { view_.reset(); }
  std::unique_ptr<View> view_;
};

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
      {"http://example.com/info/", true, -1, ""},
      {"about:blank", false, -1, ""},
      {"About:blank/info/", false, -1, ""},
      {"javascript:void(0)", false, -1, ""},
  };
  for (const Case& c : cases) {
    calls.clear();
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

TEST_F(DispatchTest, BusyRefusesEveryAddress) {
  BusyFlag = 1;
  EXPECT_TRUE(view_->Navigate("about:blank/sms/"));
  EXPECT_TRUE(view_->Navigate("about:blank/vcardx/"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(view_->StatusTextFor("about:blank/info/sort=1"), "工作中...");
  BusyFlag = 0;
}

TEST_F(DispatchTest, SmsCheckKeepsTheVisiblePage) {
  view_->Navigate("about:blank/info/");
  view_->Navigate("about:blank/sms/Read=Check");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].page, 1);
  EXPECT_EQ(view_->current_page(), 0);
  view_->Navigate("about:blank/sms/read=checked");
  EXPECT_EQ(view_->current_page(), 1);
}

TEST_F(DispatchTest, SortCommandsAndLabels) {
  view_->Navigate("about:blank/vcard/sort=3");
  PageModule* module = view_->module(4);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->sortColumn, 3);
  view_->Navigate("about:blank/vcard/sortorder=0");
  EXPECT_EQ(module->sortAscending, 0);
  view_->Navigate("about:blank/vcard/sortorder=1");
  EXPECT_EQ(module->sortAscending, 1);
  EXPECT_EQ(sort_changes, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(renders, (std::vector<int>{4, 4, 4}));

  // Label queries neither render nor touch the busy flag.
  renders.clear();
  EXPECT_EQ(view_->StatusTextFor("about:blank/vcard/sort=1"), "按该列排序");
  EXPECT_EQ(view_->StatusTextFor("about:blank/vcard/sortorder=1"), "按升降序排序");
  EXPECT_EQ(view_->StatusTextFor("about:blank/vcard/other"), "");
  EXPECT_EQ(view_->StatusTextFor("about:blank/info/sort=1"), "");
  EXPECT_EQ(view_->StatusTextFor("a...b"), "就绪");
  EXPECT_EQ(view_->StatusTextFor("res:thing"), "res:thing");
  EXPECT_TRUE(renders.empty());
  EXPECT_EQ(BusyFlag.load(), 0);
}

TEST_F(DispatchTest, TaskCompletionGoesToTheCurrentPage) {
  view_->Navigate("about:blank/logo/");
  renders.clear();
  view_->Navigate("about:blank/sms/task");  // switches to the SMS page
  EXPECT_EQ(BusyFlag.load(), 1) << "busy until the task's completion arrives";
  ASSERT_TRUE(UiLoop::Get().RunUntil([] { return BusyFlag == 0; }));
  EXPECT_EQ(renders, (std::vector<int>{1}));

  // A completion with 0 leaves the page as it was and accepts commands again.
  renders.clear();
  view_->Navigate("about:blank/sms/quiet");
  EXPECT_TRUE(renders.empty());
  EXPECT_EQ(BusyFlag.load(), 0);
}

TEST_F(DispatchTest, PageIndexIsSavedAndBadValuesStartOnInformation) {
  view_->Navigate("about:blank/ebook/");
  view_.reset();
  EXPECT_EQ(Settings::Global().GetInt("Settings", "Page", -5), 6);
  for (int bad : {9, -1}) {
    Settings::Global().SetInt("Settings", "Page", bad);
    View view;
    EXPECT_EQ(view.current_page(), 0) << bad;
  }
  view_ = std::make_unique<View>();
}

TEST_F(DispatchTest, DocumentWritesKeepTheScrollPositionOnRequest) {
  view_->set_reported_scroll_top(240);
  SavedScrollTop = -1;
  view_->WriteDocument("<p>a</p>", true);
  EXPECT_EQ(SavedScrollTop, 240);
  view_->WriteDocument("<p>b</p>", false);
  view_->PublishDocument();
  EXPECT_EQ(view_->PublishedDocument().first, "<p>a</p><p>b</p>");
  view_->WriteDocument("<p>c</p>", true);
  EXPECT_EQ(SavedScrollTop, 0);
  view_->PublishDocument();
  EXPECT_EQ(view_->PublishedDocument().first, "<p>c</p>");
}

}  // namespace
}  // namespace phonaria
