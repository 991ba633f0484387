// The e-book page's document: names from the phone and the folder setting are text.
#include <gtest/gtest.h>

#include "pages/ebook/ebook_view.h"

namespace phonaria {
namespace {

TEST(EbookView, PhoneNamesAndTheFolderAreEscapedAndTheListStopsAtTen) {
  EbookPageState state;
  state.folder = "a\"><script>x</script>";
  // Eleven books, numbered 0 to 10, are one more than the list shows: 9.wmlc is the last name
  // written, the dots stand for the rest, and the count still says 11.
  for (int i = 0; i < 11; ++i) state.phone_books.push_back("<b>" + std::to_string(i) + ".wmlc");
  const std::string html = EbookPageHtml(state);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<b>0.wmlc"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;9.wmlc<br>&nbsp;&nbsp;...<br>"), std::string::npos);
  EXPECT_EQ(html.find("10.wmlc"), std::string::npos);
  EXPECT_NE(html.find("共有11个电子书文件"), std::string::npos);
  // Inside an address the folder is percent-encoded rather than HTML-escaped, with a backslash
  // (%5C) put in front.
  EXPECT_NE(html.find("href=\"/explorer/create=%5Ca%22%3E%3Cscript%3Ex%3C%2Fscript%3E\""), std::string::npos);
  EXPECT_NE(html.find("无内容"), std::string::npos);
}

TEST(EbookView, TheBookOrTheHelp) {
  EbookPageState state;
  state.folder = "eBook";
  state.book_html = "b_001.wmlc&nbsp;<a href=\"/ebook/open=b_002.wml\">NEXT</a>";
  // The book's markup goes in unescaped, so that its links work; book_html must therefore already
  // be HTML. With help set, the help text takes its place.
  EXPECT_NE(EbookPageHtml(state).find(state.book_html), std::string::npos);
  state.help = true;
  const std::string help = EbookPageHtml(state);
  EXPECT_EQ(help.find(state.book_html), std::string::npos);
  EXPECT_NE(help.find("手机的‘eBook’目录中"), std::string::npos);
  EXPECT_EQ(help.find("/ebook/setting"), std::string::npos);
}

}  // namespace
}  // namespace phonaria
