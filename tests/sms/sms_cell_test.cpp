// The message cell: header markers and icons placed between escaped pieces of text, whatever
// the header's positions say.
#include <gtest/gtest.h>

#include "pages/sms/sms_cell.h"
#include "tests/sms/sms_message_builder.h"

namespace phonaria {
namespace {

using testing::Ucs2Deliver;

std::string Icon(std::string_view name) { return "<img src='/res/bitmap/" + std::string(name) + ".png' border=0>"; }

// Icon positions count characters of the original text, not of the escaped HTML. In "&&&" position
// 1 lands after the first whole "&amp;", and position 200 in a three-character text puts the icon
// at the end.
TEST(SmsCell, TextEscapedMarkersAndIconsBetweenPieces) {
  const std::string note = Icon("ems-sound"), picture = Icon("ems-picture"), object = Icon("ems-object");
  struct Case {
    const char* what;
    std::u16string text;
    // Elements only, each as identifier, length and data; Ucs2Deliver puts the header's own length
    // octet in front.
    std::vector<std::uint8_t> header;
    std::string cell;
  } cases[] = {
      {"markup and line breaks", u"a<b>\r\nc\rd\ne&", {}, "a&lt;b&gt;<br>c<br>d<br>e&amp;"},
      {"part 2 of 3", u"xy", {0x00, 0x03, 0x2A, 0x03, 0x02}, "<sup>2/3</sup>xy"},
      {"16-bit reference", u"xy", {0x08, 0x04, 0x01, 0x02, 0x05, 0x04}, "<sup>4/5</sup>xy"},
      {"sound after the third character", u"abcdef", {0x0B, 0x02, 0x03, 0x01}, "abc" + note + "def"},
      {"wide characters count one each", u"你好世界", {0x0B, 0x02, 0x02, 0x01}, "你好" + note + "世界"},
      {"descending positions", u"abcdefg", {0x0B, 0x02, 0x05, 0x01, 0x0D, 0x02, 0x01, 0x00},
       "a" + picture + "bcde" + note + "fg"},
      {"equal positions keep header order", u"ab", {0x18, 0x01, 0x01, 0x0B, 0x02, 0x01, 0x01},
       "a" + object + note + "b"},
      {"past the end", u"a<b", {0x0D, 0x02, 0xC8, 0x00}, "a&lt;b" + picture},
      {"never inside a reference", u"&&&", {0x0B, 0x02, 0x01, 0x01}, "&amp;" + note + "&amp;&amp;"},
      {"inside a line break", u"a\r\nb", {0x0B, 0x02, 0x02, 0x01}, "a<br>" + note + "<br>b"},
      {"object appended", u"ab", {0x14, 0x01, 0x00}, "ab" + object},
      {"unknown elements ignored", u"ab", {0x70, 0x01, 0x01}, "ab"},
      {"header cut short", u"ab", {0x0B, 0x09, 0x01}, "ab"},
  };
  // Position 2 in "a\r\nb" falls between CR and LF, so the halves no longer form one break and
  // each gives its own <br>. An element that announces more octets than remain is dropped and the
  // text is still shown.
  for (const Case& c : cases) {
    EXPECT_EQ(MessageCellHtml(Ucs2Deliver(c.text, c.header)), c.cell) << c.what;
  }
}

TEST(SmsCell, PartsJoinedAndNothingAtAll) {
  SmsMessage empty;
  EXPECT_EQ(MessageCellHtml(empty), "[无]");
  SmsMessage two = Ucs2Deliver(u"");
  two.parts.push_back({});
  // Two empty parts still give the marker, not a lone <br>.
  EXPECT_EQ(MessageCellHtml(two), "[无]");
  // Index 1 exists because the empty message was parsed into one part before the second was
  // pushed.
  two.parts[1].text = "<x>";
  EXPECT_EQ(MessageCellHtml(two), "<br>&lt;x&gt;");
}

}  // namespace
}  // namespace phonaria
