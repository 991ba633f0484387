// The compose dialog's pure rules: counter, line breaks, the remembered text's settings form
// and the insert-object table.
#include <gtest/gtest.h>

#include "pages/sms/compose_text.h"

namespace phonaria {
namespace {

// Each case fixes what one text costs: its length in counted units, the single-message limit for
// its coding, the number of parts and the label built from those three.
TEST(ComposeCounter, CountsAsThePhoneDoes) {
  struct Case {
    std::string text;
    int length, limit, parts;
    std::string shown;
  };
  // The limit stays that of a single message when the text needs more: 161 plain characters read
  // 161/160 and two parts. Two tildes count two each, so 158 + 4 = 162 also needs a second part
  // although the text has only 160 characters.
  const std::vector<Case> cases = {
      {"", 0, 160, 1, "0/160 (英文) 1 条"},
      {"a^b", 4, 160, 1, "4/160 (英文) 1 条"},          // the escape pair counts two
      {"你好", 2, 70, 1, "2/70 (中文) 1 条"},
      {std::string(160, 'x'), 160, 160, 1, "160/160 (英文) 1 条"},
      {std::string(161, 'x'), 161, 160, 2, "161/160 (英文) 2 条"},
      {std::string(158, 'x') + "~~", 162, 160, 2, "162/160 (英文) 2 条"},
      {"a\r\nb", 4, 160, 1, "4/160 (英文) 1 条"},        // a line break counts two
      {"[", 1, 70, 1, "1/70 (中文) 1 条"},               // outside the seven-bit alphabet
  };
  for (const Case& c : cases) {
    const MessageCount count = CountMessage(c.text);
    EXPECT_EQ(count.length, c.length) << c.text;
    EXPECT_EQ(count.limit, c.limit) << c.text;
    EXPECT_EQ(count.parts, c.parts) << c.text;
    EXPECT_EQ(CounterText(count), c.shown) << c.text;
  }
}

TEST(ComposeText, LineBreaksBecomeCrLf) {
  EXPECT_EQ(WithCrLf("a\nb"), "a\r\nb");
  // An existing CR LF pair must stay one break; a lone CR and a lone LF each become a pair.
  EXPECT_EQ(WithCrLf("a\r\nb\rc\n"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(WithCrLf("\n\n"), "\r\n\r\n");
}

TEST(ComposeText, RememberedTextKeepsLineBreaksAndBackslashes) {
  // "a\\nb" is a backslash followed by the letter n. Unless escaping doubled the backslash, it
  // would come back as a line break.
  for (const std::string text : {"", "one\r\ntwo", "a\\nb", "\\", "x\ry\nz\\r", "中文\r\n"}) {
    const std::string kept = EscapeSettingText(text);
    EXPECT_EQ(kept.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_EQ(UnescapeSettingText(kept), text);
  }
  EXPECT_EQ(EscapeSettingText("a\r\nb\\"), "a\\r\\nb\\\\");
}

TEST(InsertObjects, CodesOfTheRows) {
  const std::vector<InsertObjectRow> siemens = InsertObjectRows(false);
  // Each of the three groups has one heading row, so the headings sit at 0, 1 + 25 = 26 and 26 + 1
  // + 15 = 42.
  ASSERT_EQ(siemens.size(), 3u + 25 + 15 + 10);
  auto find = [&siemens](std::string_view text) {
    for (const InsertObjectRow& row : siemens)
      if (row.text == text) return row;
    ADD_FAILURE() << text;
    // ADD_FAILURE does not leave the lambda, so an empty row is returned and the caller's
    // comparison fails too.
    return InsertObjectRow{};
  };
  EXPECT_EQ(find("WOW!").insert, "\"%A04\"");
  EXPECT_EQ(find("Biker(自行车手)").insert, "\"%Biker\"");
  EXPECT_EQ(find("Yes(是)").insert, "\"%Yes\"");
  EXPECT_EQ(find("Devil").insert, "\"%A14\"");
  EXPECT_EQ(find("chimes high").insert, "\"%S00\"");
  EXPECT_EQ(find("chord low").insert, "\"%S09\"");
  for (std::size_t i : {0u, 26u, 42u}) {
    EXPECT_TRUE(siemens[i].heading) << i;
    EXPECT_TRUE(siemens[i].insert.empty()) << i;
    EXPECT_TRUE(siemens[i].image.empty()) << i;
  }
  const std::vector<InsertObjectRow> nokia = InsertObjectRows(true);
  ASSERT_EQ(nokia.size(), 1u);
  EXPECT_EQ(nokia[0].text, "闪烁短信符号");
  EXPECT_EQ(nokia[0].insert, std::string(1, '\x01'));
}

}  // namespace
}  // namespace phonaria
