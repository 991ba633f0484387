#include "pages/help/help_page.h"

#include <gtest/gtest.h>

#include <string>

#include "app/kit/page_script.h"
#include "app/shell_state.h"
#include "app/view.h"

namespace phonaria {
namespace {

const HelpAddresses kAddresses{"http://s.example", "http://home.example/", "http://forum.example/\"x",
                               "http://s.example/vextra/guestbook"};

TEST(HelpPage, VersionPage) {
  const std::string html = HelpPageHtml(0, "ignored", kAddresses);
  EXPECT_TRUE(html.starts_with("<html>"));
  EXPECT_TRUE(html.ends_with("</table>\n</td></tr></table></body></html>"));
  EXPECT_EQ(html.find("ignored"), std::string::npos);
  EXPECT_NE(html.find(ScriptTag("language=\"jscript\"") +
                      "function imageLoaded(img){img.width = 140;img.height = 40;}</script></td>\n<td valign=\"top\">\n"),
            std::string::npos);
  for (const char* piece : {
           "<tr><td width=\"100\">版本号</td><td>1.84 (2009/09/28)</td></tr>\n",
           "<tr><td width=\"100\"><b>Phonaria</b><br></td><td></td></tr>\n",
           "<tr><td width=\"100\"><img src='/res/bitmap/146.png' border=0>适用机型</td>"
           "<td>本软件目前只适用于SIEMENS手机。</td></tr>\n",
           // The requirements are those of this program as it runs here.
           "<tr><td width=\"100\"><img src='/res/bitmap/146.png' border=0>操作系统</td><td>Linux 桌面系统。</td></tr>\n",
           "<tr><td width=\"100\"><img src='/res/bitmap/146.png' border=0>浏览器</td>"
           "<td>当前版本的 Chromium、Firefox 等浏览器。</td></tr>\n",
           "<tr><td width=\"100\"><img src='/res/bitmap/146.png' border=0>连接方式</td>"
           "<td>数据线（串口或 USB 转串口）或红外线</td></tr>\n",
           "<tr><td width=\"100\"><img src='/res/bitmap/146.png' border=0>通讯录/电话簿</td>"
           "<td><a href=\"/vcard/help=1\">管理手机通讯录/电话簿</a></td></tr>\n",
           "<tr><td width=\"100\"><img src='/res/bitmap/146.png' border=0>浏览器</td>"
           "<td><font color=\"#103E97\">管理手机文件、格式化。</font></td></tr>\n",
       }) {
    EXPECT_NE(html.find(piece), std::string::npos) << piece;
  }
}

TEST(HelpPage, LinkBarWithConfiguredAddresses) {
  const std::string html = HelpPageHtml(0, "", kAddresses);
  const std::string bar =
      "<tr><td nowrap width=\"100\"><b>帮助</b>&nbsp;</td><td nowrap>"
      "<a href=\"/help/version\">版本说明</a>\n|&nbsp;"
      "<a href=\"http://home.example/\" target=_blank>主页</a>\n"
      "<a href=\"http://forum.example/&quot;x\" target=_blank>论坛</a>\n"
      "<a href=\"http://s.example/vextra/guestbook\" target=_blank>留言版</a>\n|&nbsp;"
      "<a href=\"/help/get=news\">最新消息</a>\n"
      "<a href=\"/help/get=lastversion\">检查最新版本</a>\n"
      "<a href=\"/help/get=faq\">常见问题</a>\n|&nbsp;"
      "<a href=\"/help/get=link\">友情链接</a>\n"
      "</td></tr></table><hr>\n"
      "<table border=\"0\" width=\"100%\" cellspacing=\"1\" cellpadding=\"0\" CLASS=\"BodyText\">\n";
  EXPECT_NE(html.find(bar), std::string::npos);
}

TEST(HelpPage, FetchedContentReplacesTheVersionPage) {
  const std::string html = HelpPageHtml(1, "<b>news</b>", kAddresses);
  EXPECT_NE(html.find("CLASS=\"BodyText\">\n<b>news</b></table>\n"), std::string::npos);
  EXPECT_EQ(html.find("版本号"), std::string::npos);
}

TEST(HelpPage, CommandLabels) {
  HelpPage page;
  struct Case {
    const char* command;
    std::optional<std::string> label;
  } cases[] = {
      {"version", "版本信息"},        {"get=lastversion", "检查最新版本"}, {"get=news", "最新消息"},
      {"get=faq", "常见问题"},        {"get=link", "友情链接"},            {"get=other", std::nullopt},
      {"", std::nullopt},             {"sort=2", "按该列排序"},
  };
  for (const Case& c : cases) EXPECT_EQ(page.Label(c.command), c.label) << c.command;
  EXPECT_EQ(page.HelpState, 0);
  EXPECT_TRUE(page.FetchTopic.empty());
}

TEST(HelpPage, VersionCommandReturnsToTheVersionPage) {
  const PageEntry pages[] = {{.key = "help", .title = "帮助", .make = MakeHelpPage}};
  View view{PageTable(pages)};
  auto& page = dynamic_cast<HelpPage&>(*view.Module(0));
  page.HelpState = 1;
  page.FetchedContent = "<b>old news</b>";
  EXPECT_TRUE(view.Navigate("about:blank/help/version"));
  EXPECT_EQ(page.HelpState, 0);
  EXPECT_EQ(BusyFlag.load(), 0);
  std::string document = view.PublishedDocument().first;
  EXPECT_TRUE(document.starts_with("<html>"));
  EXPECT_TRUE(document.ends_with("</table>\n</td></tr></table></body></html>"));
  EXPECT_NE(document.find("<tr><td width=\"100\">版本号</td><td>1.84 (2009/09/28)</td></tr>\n"), std::string::npos);
  EXPECT_EQ(document.find("old news"), std::string::npos);

  // The empty command (the toolbar button) shows whatever the page holds.
  page.HelpState = 1;
  view.Navigate("about:blank/help/");
  document = view.PublishedDocument().first;
  EXPECT_TRUE(document.starts_with("<html>"));
  EXPECT_NE(document.find("CLASS=\"BodyText\">\n<b>old news</b></table>\n</td></tr></table></body></html>"),
            std::string::npos);
  EXPECT_EQ(document.find("版本号"), std::string::npos);
  EXPECT_EQ(BusyFlag.load(), 0);

  // A text that is not exactly a command does nothing.
  page.HelpState = 1;
  view.Navigate("about:blank/help/versionx");
  EXPECT_EQ(page.HelpState, 1);
  EXPECT_EQ(BusyFlag.load(), 0);
}

}  // namespace
}  // namespace phonaria
