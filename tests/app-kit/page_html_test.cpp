/*
 * Checks the functions that build page text, from the head and the title bar to rows, scripts and
 * escaping, by comparing their output with the expected HTML. Most of them work from their
 * arguments alone, so a table of cases covers them. Two pieces of state reach beyond a single
 * call: the script nonce, which the expectations read back through PageScriptNonce, and the
 * resource folder, which SetResourceDir must set before ReadHtmlResource looks for a file. Many
 * results are fragments that leave tags open for a later piece to close, so a page has to join
 * them in the right order.
 */
#include "app/kit/page_html.h"
#include "app/kit/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/app-kit/page_text.h"

namespace phonaria {
namespace {

using test::kPageBeginHtml;

TEST(PageKit, PagePieces) {
  EXPECT_EQ(PagePieceHtml(PageBegin), kPageBeginHtml);
  EXPECT_EQ(PagePieceHtml(PageText, "abc"), "abc");
  EXPECT_EQ(PagePieceHtml(PageText, std::nullopt), "");
  EXPECT_EQ(PagePieceHtml(PageEnd), "</td></tr></table></body></html>");
  EXPECT_EQ(PagePieceHtml(PageColumn), "</td>\n<td valign=\"top\">\n");
  // A kind without a piece yields empty text even when text is passed with it, so "x" must not
  // leak into the page.
  for (int kind : {1, 5, -1, 99}) EXPECT_EQ(PagePieceHtml(kind, "x"), "") << kind;
}

TEST(PageKit, HeadDeclaresCharsetAndStyles) {
  const std::string head(PageHeadHtml());
  // Requiring the head to be a prefix of the page beginning keeps the two from drifting apart when
  // a style changes.
  EXPECT_TRUE(kPageBeginHtml.starts_with(head)) << "the page begins with the head";
  for (const char* needle :
       {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
        "<meta name=\"MSThemeCompatible\" content=\"Yes\">",
        ".BodyText { COLOR: black; FONT-FAMILY: 宋体, MS Song, \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", "
        "\"WenQuanYi Zen Hei\", \"Source Han Sans SC\", \"Droid Sans Fallback\"; FONT-SIZE: 9pt }",
        "th { font-weight: normal; background-color: #A2C0FF; text-align: left }",
        ".oddrow { background-color: #EFEFEF }", ".diffrow { background-color: #C1FFFF }",
        "A:link, A:visited, A:active { text-decoration: none; color: #103E97 }",
        "A:hover { text-decoration: underline; color: #1884DA }",
        "<body bgcolor=\"WHITE\" class=\"BodyText\">"}) {
    EXPECT_NE(head.find(needle), std::string::npos) << needle;
  }
}

TEST(PageKit, TitleAndLinkBar) {
  // The title bar leaves its second cell, the row and the table open for the links that follow;
  // the text of EndLinkBarHtml closes all three.
  EXPECT_EQ(TitleBarHtml("帮助"),
            "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" CLASS=\"BodyText\">\n"
            "<tr><td nowrap width=\"100\"><b>帮助</b>&nbsp;</td><td nowrap>");
  // A missing text gives the separator even when an address is present, and a missing address
  // gives bare text. The current item is highlighted and loses its link although it has an
  // address. The http prefix is recognised in either case, while the address itself is written out
  // unchanged.
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::string_view> address;
    bool current;
    const char* html;
  } cases[] = {
      {std::nullopt, "/x/y", false, "|&nbsp;"},
      {"版本说明", "/help/version", true, "<font color=\"#1884DA\"><b>版本说明</b></font>\n"},
      {"版本说明", "/help/version", false, "<a href=\"/help/version\">版本说明</a>\n"},
      {"主页", "http://a.example/", false, "<a href=\"http://a.example/\" target=_blank>主页</a>\n"},
      {"主页", "HTTP://a.example/", false, "<a href=\"HTTP://a.example/\" target=_blank>主页</a>\n"},
      {"短", "https://a.example/", false, "<a href=\"https://a.example/\">短</a>\n"},
      {"纯文本", std::nullopt, false, "纯文本"},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkItemHtml(c.text, c.address, c.current), c.html) << c.html;
  EXPECT_EQ(EndLinkBarHtml(), "</td></tr></table><hr>\n");
}

TEST(PageKit, SortHeaders) {
  // Column -1 gives a header without a link, and width 0 leaves out the width attribute. A column
  // that is not the sorted one links to sort with its own number, as 1 does while 2 is sorted. The
  // sorted column links to the opposite order instead: ascending 1 offers sortorder=0 and shows
  // the up picture. Flag 1 drops the picture, and an ascending value of 5 counts as true, so it
  // also offers 0.
  struct Case {
    int width, column, flags, sort_column, ascending;
    const char* html;
  } cases[] = {
      {0, -1, 0, 0, 0, "<th>名称</th>\n"},
      {-1, -1, 0, 0, 0, "<th width = \"-1\" nowrap>名称</th>\n"},
      {80, 1, 0, 2, 0, "<th width = \"80\" nowrap><a href=\"/sms/sort=1\">名称</a></th>\n"},
      {0, 2, 0, 2, 1, "<th><a href=\"/sms/sortorder=0\">名称<img src='/res/bitmap/sort-up.png' border=0></a></th>\n"},
      {0, 2, 0, 2, 0, "<th><a href=\"/sms/sortorder=1\">名称<img src='/res/bitmap/sort-down.png' border=0></a></th>\n"},
      {0, 2, 1, 2, 5, "<th><a href=\"/sms/sortorder=0\">名称</a></th>\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SortHeaderHtml("sms", c.width, c.column, "名称", c.flags, c.sort_column, c.ascending), c.html);
}

TEST(PageKit, RowsAndNotices) {
  EXPECT_EQ(InfoRowHtml("版本号", "1.84"), "<tr><td width=\"100\">版本号</td><td>1.84</td></tr>\n");
  // The label goes out as markup, unescaped, and a missing value still writes its cell, so the row
  // keeps two columns.
  EXPECT_EQ(InfoRowHtml("<br>", std::nullopt), "<tr><td width=\"100\"><br></td><td></td></tr>\n");
  EXPECT_EQ(DataRowHtml(0), "<tr>\n");
  EXPECT_EQ(DataRowHtml(3), "<tr class=oddrow>\n");
  EXPECT_EQ(DataRowHtml(4, true), "<tr class=diffrow>\n");
  EXPECT_EQ(EmptyListHtml("铃声"), "<font color=\"#808080\">没有铃声</font>");
  // The script carries this run's nonce, and its timer is given the function itself: the
  // view's policy runs no other inline script and no script made from text.
  EXPECT_EQ(ScrollRestoreHtml(120),
            "<script language=javaScript nonce=\"" + PageScriptNonce() +
                "\">\nfunction ontime()\n{\ntry {\ndocument.body.scrollTop = 120"
                "} catch (exception) {}\n}\nvar timer=setTimeout(ontime, 1)\n</script>\n");
  EXPECT_EQ(PageScriptNonce().size(), 32u);
  EXPECT_EQ(ScriptTag(), "<script nonce=\"" + PageScriptNonce() + "\">");
  // Only the exact opening tag is given the nonce. The second script has a space before its
  // closing bracket and stays as it was.
  EXPECT_EQ(WithScriptNonces("<p><script>a()</script><script >b</script>"),
            "<p>" + ScriptTag() + "a()</script><script >b</script>");
  // Ampersands produced by the escaping are not escaped a second time.
  EXPECT_EQ(HtmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(PageKit, Resources) {
  namespace fs = std::filesystem;
  // mkdtemp overwrites the six X characters in place, so the string must be writable and holds the
  // real folder name afterwards.
  std::string pattern = (fs::temp_directory_path() / "phonaria-res-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::create_directories(fs::path(pattern) / "html");
  std::ofstream(fs::path(pattern) / "html" / "player.html") << "<div>player</div>";
  // This file really exists one level above html, so the empty result for "../secret" below comes
  // from refusing the name and not from a missing file.
  std::ofstream(fs::path(pattern) / "secret.html") << "secret";
  SetResourceDir(pattern);
  EXPECT_EQ(ReadHtmlResource("player"), "<div>player</div>");
  EXPECT_EQ(ReadHtmlResource("missing"), std::nullopt);
  EXPECT_EQ(ReadHtmlResource("../secret"), std::nullopt);
  EXPECT_EQ(ReadHtmlResource(""), std::nullopt);
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace phonaria
