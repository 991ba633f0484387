// The page writers of the kit, writing through a page module into the view's document.
#include "app/kit/page_kit.h"

#include <gtest/gtest.h>

#include <string>

#include "app/shell_state.h"
#include "app/view.h"
#include "tests/app-kit/page_text.h"

namespace phonaria {
namespace {

// Writes one page through the kit's writers in document order, from PageBegin to PageEnd. Some
// calls are there for their edge cases: an absent text and the unknown kind 1 must add nothing,
// and a link item without text must become a separator.
class KitPage : public PageModule {
 public:
  bool keep_scroll = false;
  void Render() override {
    // With -1 stored here, the restore script takes the position that the view reported, which is
    // 250 in the scroll test.
    if (keep_scroll) SavedScrollTop = -1;
    WritePage(*this, std::nullopt, PageBegin);
    WritePage(*this, "<script>var x;</script>", PageText);
    WritePage(*this, std::nullopt, PageText);
    WritePage(*this, "ignored", 1);
    WritePage(*this, std::nullopt, PageColumn);
    WriteTitleBar(*this, "短消息");
    WriteLinkItem(*this, "手机", "/sms/read=mobile", true);
    WriteLinkItem(*this, std::nullopt);
    WriteLinkItem(*this, "文件", "/sms/read=file");
    EndLinkBar(*this);
    Write("<table><tr>");
    WriteSortHeader(*this, "sms", 0, 0, "号码");
    WriteSortHeader(*this, "sms", 60, 1, "时间");
    Write("</tr>\n");
    WriteInfoRow(*this, "状态");
    Write("</table>\n");
    WriteScrollRestore(*this);
    WritePage(*this, std::nullopt, PageEnd);
  }
};

std::string Document(const View& view) { return view.PublishedDocument().first; }

TEST(PageKitWriters, WholePageReachesTheDocument) {
  View view{PageTable{}};
  KitPage page;
  page.AttachView(&view);
  // The two runs set the sort state that the headers show: column 1, ascending. Header 0 therefore
  // links to sort=0, while header 1 links to sortorder=0 and carries the up picture.
  page.Run("sort=1");
  page.Run("sortorder=1");
  // SavedScrollTop is shared beyond this page, and zero keeps the restore script out of the
  // expected text.
  SavedScrollTop = 0;
  page.Render();
  // The script passed as page text is expected without a nonce, because WritePage hands the text
  // on as given.
  const std::string expected =
      std::string(test::kPageBeginHtml) + "<script>var x;</script>" + "</td>\n<td valign=\"top\">\n" +
      "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" CLASS=\"BodyText\">\n"
      "<tr><td nowrap width=\"100\"><b>短消息</b>&nbsp;</td><td nowrap>"
      "<font color=\"#1884DA\"><b>手机</b></font>\n|&nbsp;<a href=\"/sms/read=file\">文件</a>\n"
      "</td></tr></table><hr>\n<table><tr><th><a href=\"/sms/sort=0\">号码</a></th>\n"
      "<th width = \"60\" nowrap><a href=\"/sms/sortorder=0\">时间<img src='/res/bitmap/sort-up.png' border=0></a></th>\n"
      "</tr>\n<tr><td width=\"100\">状态</td><td></td></tr>\n</table>\n</td></tr></table></body></html>";
  EXPECT_EQ(Document(view), expected);

  // A re-render starts a new document rather than appending to the old one.
  page.Render();
  EXPECT_EQ(Document(view), expected);
}

TEST(PageKitWriters, KeptScrollPositionIsRestoredByTheScript) {
  View view{PageTable{}};
  KitPage page;
  page.AttachView(&view);
  page.keep_scroll = true;
  // The position has to be reported before Render, which reads it while writing the page.
  view.set_reported_scroll_top(250);
  page.Render();
  const std::string doc = Document(view);
  // Matching the end of the document also proves that the script comes directly before the closing
  // tags.
  EXPECT_TRUE(doc.ends_with(ScriptTag("language=javaScript") +
                            "\nfunction ontime()\n{\ntry {\ndocument.body.scrollTop = 250"
                            "} catch (exception) {}\n}\nvar timer=setTimeout(ontime, 1)\n</script>\n"
                            "</td></tr></table></body></html>"))
      << doc;

  // At the top there is nothing to restore.
  view.set_reported_scroll_top(0);
  page.Render();
  EXPECT_EQ(Document(view).find("scrollTop"), std::string::npos);
  // Puts the shared value back so that later tests do not inherit -1 or an old position.
  SavedScrollTop = 0;
}

}  // namespace
}  // namespace phonaria
