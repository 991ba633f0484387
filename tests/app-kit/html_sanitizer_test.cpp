/*
 * Feeds small pieces of markup to SanitizeOutsideHtml and compares the whole returned string, so a
 * changed quote, space or letter case fails as surely as a tag let through. The tests go from
 * markup that is kept, through what is dropped and how nesting is repaired, to how attribute
 * values are written. The last one passes results through a second time. Each call stands alone,
 * and where a test loops over its inputs, a failure prints the one concerned.
 */
#include "app/util/html_sanitizer.h"

#include <gtest/gtest.h>

#include <string>

namespace phonaria {
namespace {

// Kept markup is still rewritten into one form: names in lower case, values in double quotes, so
// width=50 becomes width="50" and a bare nowrap gets an empty value. An outside link also gains
// its target and rel.
TEST(HtmlSanitizer, KeepsHarmlessMarkup) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"最新版本 <b>1.85</b>", "最新版本 <b>1.85</b>"},
      {"<font color=\"#808080\">x</font><br>", "<font color=\"#808080\">x</font><br>"},
      {"<TR><TD width=50 nowrap>a</TD></TR>", "<tr><td width=\"50\" nowrap=\"\">a</td></tr>"},
      {"a &amp; b &lt;c&gt; &#20844; &nbsp;", "a &amp; b &lt;c&gt; &#20844; &nbsp;"},
      {"<a href=\"http://example.com/d?a=1&amp;b=2\">下载</a>",
       "<a href=\"http://example.com/d?a=1&amp;b=2\" target=\"_blank\" rel=\"noopener noreferrer\">下载</a>"},
      {"<img src='http://example.com/a.gif' width=140 alt=\"it's\">",
       "<img src=\"http://example.com/a.gif\" width=\"140\" alt=\"it&#39;s\">"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeOutsideHtml(c.in), c.out) << c.in;
}

// Removal has several forms. A script, style or iframe goes with its content, while a form or
// button leaves its text, hence "go". A link with a refused address stays as a bare <a>, but an
// image without an accepted one vanishes. References are decoded before the address is judged, as
// jav&#x61;script shows.
TEST(HtmlSanitizer, RemovesEverythingThatRunsOrReachesTheProgram) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a<script>alert(1)</script>b", "ab"},
      {"a<SCRIPT type=x>if (a</b) {}</script >b", "ab"},
      {"<script>never closed <b>x</b>", ""},
      {"<style>body{display:none}</style>ok", "ok"},
      {"<img src=x onerror=alert(1)>", ""},
      {"<b onclick=\"go()\" style=\"x:expression(1)\" id=imageLoaded>t</b>", "<b>t</b>"},
      {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"jav&#x61;script:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\" javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"/explorer/format\">x</a>", "<a>x</a>"},
      {"<a href=\"about:blank/sms/delete=1\">x</a>", "<a>x</a>"},
      {"<a href=\"http://127.0.0.1:8000/explorer/format\">x</a>", "<a>x</a>"},
      {"<img src=\"http://localhost:8000/info/read\">", ""},
      {"<form action=\"/info/setport\"><input name=EXT><button>go</button></form>", "go"},
      {"<iframe src=\"/sms/read=mobile\">fallback</iframe>t", "t"},
      {"<meta http-equiv=refresh content=\"0;url=/ebook/x\"><base href=\"http://x.example/\">t", "t"},
      {"<object data=x><param name=a></object><embed src=x>t", "t"},
      {"<svg><script>alert(1)</script></svg>t", "t"},
      {"<!-- <script>alert(1)</script> -->t", "t"},
      {"<!DOCTYPE html><?xml x?>t", "t"},
      {"<textarea></textarea><script>alert(1)</script></textarea>t", "t"},
      {"x<b", "x"},
      {"<a href=\"http://example.com\"", ""},
      {"1 < 2 > 0 & 3 <", "1 &lt; 2 &gt; 0 &amp; 3 &lt;"},
      {"<img/src=\"http://example.com/a.gif\"/onload=alert(1)>", "<img src=\"http://example.com/a.gif\">"},
      {"<b \"onclick\"=x>t</b>", "<b>t</b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeOutsideHtml(c.in), c.out) << c.in;
}

// The result is placed inside a larger page, so its tags must balance. An end tag with nothing
// open to match is dropped, and whatever is open at the end gets closed. Ending <b> first ends the
// <i> within it, which leaves the later </i> without a partner.
TEST(HtmlSanitizer, CannotBreakOutOfItsPlace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"</td></tr></table><b>x", "<b>x</b>"},
      {"<table><tr><td>a", "<table><tr><td>a</td></tr></table>"},
      {"<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
      {"<b title='\"><script>alert(1)</script>'>t</b>",
       "<b>t</b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeOutsideHtml(c.in), c.out) << c.in;
}

TEST(HtmlSanitizer, AttributeValuesAreRequoted) {
  EXPECT_EQ(SanitizeOutsideHtml("<span title='a\"><script>x</script>'>t</span>"),
            "<span title=\"a&quot;&gt;&lt;script&gt;x&lt;/script&gt;\">t</span>");
  // Of a repeated attribute the first value stands.
  EXPECT_EQ(SanitizeOutsideHtml("<span title=\"1\" title=\"2\">t</span>"), "<span title=\"1\">t</span>");
  // Line ends, written or as references, come back as references: joined lines stay joined.
  EXPECT_EQ(SanitizeOutsideHtml("<td title=\"a&#Xa;b&#13;c\nd\">t</td>"), "<td title=\"a&#10;b&#13;c&#10;d\">t</td>");
}

TEST(HtmlSanitizer, IsStableOnItsOwnOutput) {
  const char* inputs[] = {
      "<table><tr><td><a href=http://example.com/x>a</a><img src=http://example.com/i.gif></td></tr></table>",
      "a &amp;&bogus; <b>c</i>",
      "<span title='x&quot;y'>z</span>",
  };
  // The second pass is compared with the first, not with a fixed text. Escaping what is already
  // escaped would show here, as &amp; turning into &amp;amp;.
  for (const char* in : inputs) {
    std::string once = SanitizeOutsideHtml(in);
    EXPECT_EQ(SanitizeOutsideHtml(once), once) << in;
  }
}

}  // namespace
}  // namespace phonaria
