// The labels the status bar shows for the page's addresses: only exact commands (or a
// "key=" prefix) are commands of the page; anything else has no label and does nothing.
#include <gtest/gtest.h>

#include "app/view.h"
#include "pages/info/info_page.h"

namespace phonaria {
namespace {

TEST(InfoCommands, Labels) {
  struct Case {
    const char* command;
    std::optional<std::string> label;
  } cases[] = {
      {"read", "读取手机信息"},
      {"readsomething", std::nullopt},
      {"timex", std::nullopt},
      {"time", "时间同步"},
      {"settings", "设置连接参数"},
      {"refresh=time", "刷新手机时间"},
      {"detect", "自动检测手机连接"},
      {"help", "操作说明"},
      {"port=3", "设置为当前使用设备"},
      {"port=99", "设置为当前使用设备"},
      {"sync=internet", "与Internet时间服务器同步"},
      {"sync=local", "与系统时间同步"},
      {"sync=other", std::nullopt},
      {"setport", std::nullopt},
      {"settings=systemfolder", std::nullopt},
      {"", std::nullopt},
      {"sort=2", "按该列排序"},
  };
  const PageEntry pages[] = {{.key = "info", .title = "手机信息", .make = MakeInfoPage}};
  View view{PageTable(pages)};
  PageModule& page = *view.Module(0);
  for (const Case& c : cases) EXPECT_EQ(page.Label(c.command), c.label) << c.command;
  for (const char* known : {"setport", "settings=systemfolder", "port=", ""}) EXPECT_TRUE(page.Knows(known)) << known;
  for (const char* unknown : {"readsomething", "sync=other", "Read", "refresh"}) EXPECT_FALSE(page.Knows(unknown)) << unknown;
  // A label query changes nothing: the page still shows its first view, with nothing read.
  view.Navigate("about:blank/info/");
  EXPECT_EQ(view.PublishedDocument().first,
            InfoPageHtml(kInfoReadings, {}, {}, {}, ConnectionSettingsInUse()));
}

}  // namespace
}  // namespace phonaria
