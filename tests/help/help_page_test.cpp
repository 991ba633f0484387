// The help page as the view runs it: its command labels, the version command, and fragments
// fetched on the worker from a local stand-in for the maker's server.
#include "pages/help/help_page.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/shell_state.h"
#include "app/ui_loop.h"
#include "app/view.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kVersionRow = "<tr><td width=\"100\">版本号</td><td>1.84 (2009/09/28)</td></tr>\n";
constexpr std::string_view kPageEnd = "</table>\n</td></tr></table></body></html>";

// The help page in a view of its own, the settings in a file of the test, and a local
// stand-in for the maker's server that answers each topic with a fragment naming it.
class HelpPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/vextra/check.asp", [this](const httplib::Request& req, httplib::Response& res) {
      ++fetches_;
      res.set_content("<b>fragment " + req.get_param_value("check") + "</b>\r\n<br>", "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dir_ = fs::temp_directory_path() / ("help-page-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(Settings::Global().Open((dir_ / "settings.ini").string()));
    Settings::Global().SetString("Help", "Server", "http://127.0.0.1:" + std::to_string(port_));
    BusyFlag = 0;
  }
  void TearDown() override {
    server_.stop();
    thread_.join();
    Settings::Global().Open((dir_ / "unused.ini").string());
    fs::remove_all(dir_);
  }

  // Runs `command` of the page and waits until it has ended; the document then shown.
  std::string Run(const std::string& command) {
    view_.Navigate("about:blank/help/" + command);
    EXPECT_TRUE(UiLoop::Get().RunUntil([] { return BusyFlag == 0; }));
    return view_.PublishedDocument().first;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  int fetches_ = 0;
  fs::path dir_;
  const PageEntry pages_[1] = {{.key = "help", .title = "帮助", .make = MakeHelpPage}};
  View view_{PageTable(pages_)};
};

TEST_F(HelpPageTest, CommandLabels) {
  struct Case {
    const char* command;
    std::optional<std::string> label;
  } cases[] = {
      {"version", "版本信息"},        {"get=lastversion", "检查最新版本"}, {"get=news", "最新消息"},
      {"get=faq", "常见问题"},        {"get=link", "友情链接"},            {"get=other", std::nullopt},
      {"", std::nullopt},             {"sort=2", "按该列排序"},
  };
  PageModule& page = *view_.Module(0);
  for (const Case& c : cases) EXPECT_EQ(page.Label(c.command), c.label) << c.command;
  // A label query fetches nothing; the page starts on the version page.
  EXPECT_EQ(fetches_, 0);
  EXPECT_NE(Run("").find(kVersionRow), std::string::npos);
}

TEST_F(HelpPageTest, FetchedFragmentStaysUntilTheVersionCommand) {
  std::string document = Run("get=news");
  EXPECT_EQ(fetches_, 1);
  EXPECT_TRUE(document.starts_with("<html>"));
  // The lines are joined without separators.
  EXPECT_TRUE(document.ends_with("CLASS=\"BodyText\">\n<b>fragment news</b><br>" + std::string(kPageEnd)));
  EXPECT_EQ(document.find("版本号"), std::string::npos);

  // The empty command (the toolbar button) shows whatever the page holds.
  document = Run("");
  EXPECT_NE(document.find("<b>fragment news</b>"), std::string::npos);
  EXPECT_EQ(document.find("版本号"), std::string::npos);

  // A text that is not exactly a command does nothing.
  Run("versionx");
  EXPECT_NE(Run("").find("<b>fragment news</b>"), std::string::npos);

  // Another topic replaces the fragment.
  document = Run("get=faq");
  EXPECT_NE(document.find("<b>fragment faq</b>"), std::string::npos);
  EXPECT_EQ(document.find("fragment news"), std::string::npos);

  document = Run("version");
  EXPECT_TRUE(document.ends_with(kPageEnd));
  EXPECT_NE(document.find(kVersionRow), std::string::npos);
  EXPECT_EQ(document.find("fragment"), std::string::npos);
  EXPECT_NE(Run("").find(kVersionRow), std::string::npos);
  EXPECT_EQ(fetches_, 2);
  EXPECT_EQ(BusyFlag.load(), 0);
}

TEST_F(HelpPageTest, UnreachableServerShowsTheNotice) {
  Run("get=news");
  // A server that answers with an error counts as unreachable; the notice replaces what was shown.
  Settings::Global().SetString("Help", "Server", "http://127.0.0.1:" + std::to_string(port_) + "/gone");
  const std::string document = Run("get=lastversion");
  EXPECT_TRUE(document.ends_with("CLASS=\"BodyText\">\n<font color=\"#808080\">无法连接到网络</font>" +
                                 std::string(kPageEnd)));
  EXPECT_EQ(document.find("fragment"), std::string::npos);
}

}  // namespace
}  // namespace phonaria
