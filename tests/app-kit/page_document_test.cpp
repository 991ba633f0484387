// A page's document as the framework publishes it: the page frame written from the page's
// state, the scroll position kept on request, the hook after publishing, and posted forms
// reaching their handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/kit/page_frame.h"
#include "app/kit/page_html.h"
#include "app/shell_state.h"
#include "app/view.h"
#include "tests/app-kit/page_text.h"

namespace phonaria {
namespace {

class KitPage : public PageModule {
 public:
  std::string Document() const override {
    PageFrame frame{.title = "短消息"};
    frame.scripts = PagePieceHtml(PageText, "<script>var x;</script>") + PagePieceHtml(PageText) + PagePieceHtml(1, "ignored");
    frame.links += LinkItemHtml("手机", "/sms/read=mobile", true);
    frame.links += LinkItemHtml(std::nullopt, std::nullopt, false);
    frame.links += LinkItemHtml("文件", "/sms/read=file", false);
    std::string& html = frame.content;
    html += "<table><tr>";
    html += SortHeaderHtml("sms", 0, 0, "号码", 0, sort_column(), sort_ascending() ? 1 : 0);
    html += SortHeaderHtml("sms", 60, 1, "时间", 0, sort_column(), sort_ascending() ? 1 : 0);
    html += "</tr>\n";
    html += InfoRowHtml("状态", std::nullopt);
    html += "</table>\n";
    frame.scroll_top = SavedScrollTop;
    return PageFrameHtml(frame);
  }
  void KeepScroll() { KeepScrollPosition(); }
};

std::string Document(const View& view) { return view.PublishedDocument().first; }

TEST(PageDocument, WholePageReachesTheDocument) {
  View view{PageTable{}};
  KitPage page;
  page.AttachView(&view);
  page.Run("sort=1");
  page.Run("sortorder=1");
  SavedScrollTop = 0;
  page.Publish();
  const std::string expected =
      std::string(test::kPageBeginHtml) + "<script>var x;</script>" + "</td>\n<td valign=\"top\">\n" +
      "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" CLASS=\"BodyText\">\n"
      "<tr><td nowrap width=\"100\"><b>短消息</b>&nbsp;</td><td nowrap>"
      "<font color=\"#1884DA\"><b>手机</b></font>\n|&nbsp;<a href=\"/sms/read=file\">文件</a>\n"
      "</td></tr></table><hr>\n<table><tr><th><a href=\"/sms/sort=0\">号码</a></th>\n"
      "<th width = \"60\" nowrap><a href=\"/sms/sortorder=0\">时间<img src='/res/bitmap/sort-up.png' border=0></a></th>\n"
      "</tr>\n<tr><td width=\"100\">状态</td><td></td></tr>\n</table>\n</td></tr></table></body></html>";
  EXPECT_EQ(Document(view), expected);
  EXPECT_EQ(page.Document(), expected);

  // Publishing again starts a new document rather than appending to the old one.
  page.Publish();
  EXPECT_EQ(Document(view), expected);
}

TEST(PageDocument, KeptScrollPositionIsRestoredByTheScript) {
  View view{PageTable{}};
  KitPage page;
  page.AttachView(&view);
  page.KeepScroll();
  view.set_reported_scroll_top(250);
  page.Publish();
  const std::string doc = Document(view);
  EXPECT_TRUE(doc.ends_with(ScriptTag("language=javaScript") +
                            "\nfunction ontime()\n{\ntry {\ndocument.body.scrollTop = 250"
                            "} catch (exception) {}\n}\nvar timer=setTimeout(ontime, 1)\n</script>\n"
                            "</td></tr></table></body></html>"))
      << doc;

  // The request holds for one publishing only.
  page.Publish();
  EXPECT_EQ(Document(view).find("scrollTop"), std::string::npos);

  // At the top there is nothing to restore.
  page.KeepScroll();
  view.set_reported_scroll_top(0);
  page.Publish();
  EXPECT_EQ(Document(view).find("scrollTop"), std::string::npos);
  SavedScrollTop = 0;
}

// What the page below saw of its commands and of its document being published.
struct Seen {
  std::vector<std::string> calls;
  std::vector<std::string> published;  // the view's document each time OnPublished ran
};
Seen seen;

class FormPage : public PageModule {
 public:
  FormPage() {
    SetCommands({
        {"apply", "", [this](std::string_view argument, std::string_view posted) -> Reply {
           seen.calls.push_back("apply(" + std::string(argument) + "|" + std::string(posted) + ")");
           ++state_;
           return Outcome::kRedraw;
         }},
        {"name=", "", [this](std::string_view argument, std::string_view posted) -> Reply {
           seen.calls.push_back("name(" + std::string(argument) + "|" + std::string(posted) + ")");
           ++state_;
           return Outcome::kRedraw;
         }},
        {"plain", "", [](std::string_view argument) -> Reply {
           seen.calls.push_back("plain(" + std::string(argument) + ")");
           return Outcome::kKeep;
         }},
    });
  }
  std::string Document() const override { return "<p>" + std::to_string(state_) + "</p>"; }

 protected:
  void OnPublished() override {
    if (View* v = view()) seen.published.push_back(v->PublishedDocument().first);
  }

 private:
  int state_ = 0;
};

const PageEntry kFormTable[] = {
    {.key = "form", .title = "表单", .toolbar_text = "表单",
     .make = [] { return std::unique_ptr<PageModule>(std::make_unique<FormPage>()); }},
};

TEST(PageDocument, TheShownPagePublishesItsDocumentAndHandlersReceiveThePostedForm) {
  seen = {};
  BusyFlag = 0;
  View view{kFormTable};
  view.Navigate("about:blank/form/");
  EXPECT_EQ(Document(view), "<p>0</p>");
  EXPECT_EQ(seen.published, (std::vector<std::string>{"<p>0</p>"})) << "the hook runs once the document is out";

  // A post names its command without regard to case; its body is the handler's.
  view.Navigate("about:blank/Form/APPLY", std::string("portnum=COM2&DTR=on"));
  view.Navigate("about:blank/form/name=a%20b", std::string("x=1"));
  // Opened without a form, a form command sees an empty body; a plain command its argument.
  view.Navigate("about:blank/form/apply");
  view.Navigate("about:blank/form/plain");
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"apply(|portnum=COM2&DTR=on)", "name(a%20b|x=1)", "apply(|)",
                                                  "plain()"}));
  EXPECT_EQ(Document(view), "<p>3</p>");
  EXPECT_EQ(seen.published, (std::vector<std::string>{"<p>0</p>", "<p>1</p>", "<p>2</p>", "<p>3</p>"}))
      << "a command that keeps the page publishes nothing";
  EXPECT_EQ(BusyFlag.load(), 0);
}

}  // namespace
}  // namespace phonaria
