// The help page's document: the version page with its link bar, and a fetched fragment in
// the version page's place.
#include "pages/help/help_view.h"

#include <gtest/gtest.h>

#include <string>

#include "app/kit/page_script.h"

namespace phonaria {
namespace {

// The entries are positional and must keep the member order of HelpAddresses. The forum address
// carries a double quote, which the link bar has to write as &quot;; a raw one would end the href
// early.
const HelpAddresses kAddresses{"http://s.example", "http://home.example/", "http://forum.example/\"x",
                               "http://s.example/vextra/guestbook"};

// With no fetched text the builder writes the version page. The two features differ in their last
// member: one has an address and becomes a link, the other has an empty one and becomes coloured
// text.
TEST(HelpView, VersionPage) {
  const std::string html = HelpPageHtml({.fetched = std::nullopt,
                                         .addresses = kAddresses,
                                         .features = {{"通讯录/电话簿", "管理手机通讯录/电话簿", "/vcard/help=1"},
                                                      {"浏览器", "管理手机文件、格式化。", ""}}});
  EXPECT_TRUE(html.starts_with("<html>"));
  EXPECT_TRUE(html.ends_with("</table>\n</td></tr></table></body></html>"));
  // The searched text runs from the script to the opening of the next cell, so anything slipped in
  // between fails the check as well.
  EXPECT_NE(html.find(ScriptTag("language=\"jscript\"") +
                      "function imageLoaded(img){img.width = 140;img.height = 40;}</script></td>\n<td valign=\"top\">\n"),
            std::string::npos);
  // Rows are searched one by one, so their order is not checked. Each must match from tr to line
  // end: the label 浏览器 stands both in a requirement and in a feature, and only the second cell
  // tells them apart.
  for (const char* piece : {
           "<tr><td width=\"100\">版本号</td><td>1.84 (2009/09/28)</td></tr>\n",
           "<tr><td width=\"100\"><b>Phonaria</b><br></td><td></td></tr>\n",
           "<tr><td width=\"100\"><img src='/res/bitmap/bullet.png' border=0>适用机型</td>"
           "<td>本软件目前只适用于SIEMENS手机。</td></tr>\n",
           // The requirements are those of this program as it runs here.
           "<tr><td width=\"100\"><img src='/res/bitmap/bullet.png' border=0>操作系统</td><td>Linux 桌面系统。</td></tr>\n",
           "<tr><td width=\"100\"><img src='/res/bitmap/bullet.png' border=0>浏览器</td>"
           "<td>当前版本的 Chromium、Firefox 等浏览器。</td></tr>\n",
           "<tr><td width=\"100\"><img src='/res/bitmap/bullet.png' border=0>连接方式</td>"
           "<td>数据线（串口或 USB 转串口）或红外线</td></tr>\n",
           "<tr><td width=\"100\"><img src='/res/bitmap/bullet.png' border=0>通讯录/电话簿</td>"
           "<td><a href=\"/vcard/help=1\">管理手机通讯录/电话簿</a></td></tr>\n",
           "<tr><td width=\"100\"><img src='/res/bitmap/bullet.png' border=0>浏览器</td>"
           "<td><font color=\"#103E97\">管理手机文件、格式化。</font></td></tr>\n",
       }) {
    EXPECT_NE(html.find(piece), std::string::npos) << piece;
  }
}

TEST(HelpView, LinkBarWithConfiguredAddresses) {
  // One unbroken string pins the order of the links and the places of the separators. The page's
  // own commands open in place, the configured addresses with target=_blank.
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
  // The bar is the same above the version page and above a fragment.
  for (const std::optional<std::string>& fetched : {std::optional<std::string>(), std::optional<std::string>("<b>x</b>")}) {
    EXPECT_NE(HelpPageHtml({.fetched = fetched, .addresses = kAddresses, .features = {}}).find(bar), std::string::npos);
  }
}

// The text converts to a filled optional even when it is empty, so "" means an answer of no bytes
// and std::nullopt means no fetch. Only the latter brings the version page.
TEST(HelpView, FetchedContentReplacesTheVersionPage) {
  struct Case {
    const char* fetched;
    const char* body;
  } cases[] = {
      {"<b>news</b>", "CLASS=\"BodyText\">\n<b>news</b></table>\n</td></tr></table></body></html>"},
      // A server that answered nothing still replaces the version page.
      {"", "CLASS=\"BodyText\">\n</table>\n</td></tr></table></body></html>"},
  };
  for (const Case& c : cases) {
    const std::string html = HelpPageHtml({.fetched = c.fetched, .addresses = kAddresses, .features = {}});
    EXPECT_TRUE(html.starts_with("<html>")) << c.fetched;
    // The match starts at the end of the table tag, so the fragment must follow it directly, with
    // no row or cell added around it.
    EXPECT_TRUE(html.ends_with(c.body)) << c.fetched;
    // This label belongs to a version row, so its absence shows that the fragment took the place
    // of those rows.
    EXPECT_EQ(html.find("版本号"), std::string::npos) << c.fetched;
  }
}

}  // namespace
}  // namespace phonaria
