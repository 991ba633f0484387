/*
 * Pins down exact results of the small text helpers: character-set conversion, hex and escape
 * decoding, size labels and path shortening. The tests share no state, and several walk a table of
 * inputs beside expected outputs, so a new edge case there is one more row. Where a helper writes
 * through an output argument, the string may start with old content, which shows whether the
 * helper appends or replaces.
 */
#include "app/util/byte_size.h"
#include "app/util/path_compact.h"
#include "app/util/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace phonaria {
namespace {

TEST(UtilText, IsAsciiLooksAtEveryByte) {
  EXPECT_TRUE(IsAscii(""));
  // The explicit length 4 carries the zero byte into the string; built from the bare literal it
  // would end after 0x7F, the highest ASCII value, and the final b would go untested.
  EXPECT_TRUE(IsAscii(std::string("a\x7F\0b", 4)));
  EXPECT_FALSE(IsAscii("abc\x80"));
  EXPECT_FALSE(IsAscii("公司"));
}

TEST(UtilText, HexToBytesStopsAtFirstBadPair) {
  struct Case {
    const char* text;
    std::size_t pairs;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"0A1g", 1, {0x0A}},
      {"ff00Aa", 3, {0xFF, 0x00, 0xAA}},
      {"abc", 1, {0xAB}},  // a lone last digit is no pair
      {"", 0, {}},
      {"g0", 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(HexToBytes(c.text, &out), c.pairs) << c.text;
    EXPECT_EQ(out, c.bytes) << c.text;
    // A null output asks for the count alone, which must equal the count of the decoding call:
    // "0A1g" gives 1 either way.
    EXPECT_EQ(HexToBytes(c.text, nullptr), c.pairs) << c.text;
  }
}

TEST(UtilText, Utf8RoundTripOfPhoneFields) {
  const std::string company = "\xE5\x85\xAC\xE5\x8F\xB8";
  EXPECT_EQ(TextToUtf8("公司"), company);
  EXPECT_EQ(Utf8ToText(company), "公司");
  // Beyond the BMP: four bytes, never two three-byte surrogate halves.
  EXPECT_EQ(TextToUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToText("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
  // Empty input yields no value rather than an empty string, so callers must check the optional
  // before using it.
  EXPECT_EQ(TextToUtf8(""), std::nullopt);
}

TEST(UtilText, Utf8ToTextIsLenientButProducesValidText) {
  struct Case {
    std::string bytes;
    std::optional<std::string> text;
  } cases[] = {
      {"", std::nullopt},
      {"ab\xE5\x85", "ab"},                    // cut-off sequence ends the decoding
      {"\xC3\x28", "\xC3\xA8"},                // continuation byte not checked: (0x03<<6)|0x28
      {"\xED\xA0\x80", "\xEF\xBF\xBD"},        // a lone surrogate becomes U+FFFD
      {std::string("a\0b", 3), "a"},           // the old texts ended at a zero
  };
  // In the second malformed row 0xC0 | 0x28 is 0xE8, the character U+00E8, which is written back
  // as C3 A8.
  for (const Case& c : cases) EXPECT_EQ(Utf8ToText(c.bytes), c.text);
}

TEST(UtilText, QuotedUtf8ToText) {
  EXPECT_EQ(QuotedUtf8ToText("=E5=85=AC"), "公");
  EXPECT_EQ(QuotedUtf8ToText("=e5=85=ac=E5=8F=B8 tail"), "公司");
  EXPECT_EQ(QuotedUtf8ToText("E5=85"), std::nullopt);
  EXPECT_EQ(QuotedUtf8ToText("=41=42X=43"), "AB");  // the run ends where a triplet does not start with '='
}

// Counts follow UTF-16 units: the emoji is two, so a count of 1 falls inside it and moves on to
// its end, giving the same text as 2. A count beyond the text, such as 9, inserts at the end.
TEST(UtilText, InsertAfterCharsCountsCharactersNotBytes) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string expected;
  } cases[] = {
      {"中ab", 2, "中a|b"},
      {"中ab", 0, "|中ab"},
      {"中ab", 9, "中ab|"},
      {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80|x"},  // a pair counts two, never split
      {"\xF0\x9F\x98\x80x", 2, "\xF0\x9F\x98\x80|x"},
  };
  for (Case c : cases) {
    InsertAfterChars(c.text, c.count, "|");
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST(UtilText, EscapeNonAsciiWritesServerBytes) {
  std::string out = "pic/";
  EscapeNonAscii("公司a.gif", out);
  // 公司 in the servers' byte form is B9 AB CB BE.
  EXPECT_EQ(out, "pic/%B9%AB%CB%BEa.gif");
  std::string plain;
  EscapeNonAscii("a b%", plain);
  EXPECT_EQ(plain, "a b%");
}

TEST(UtilText, AssignRange) {
  const char text[] = "hello world";
  std::string out = "old";
  AssignRange(text + 6, text + 11, out);
  EXPECT_EQ(out, "world");
  AssignRange(text + 3, text + 3, out);
  EXPECT_EQ(out, "");
}

// Each unit is used up to and including 1,024 of it, and fractions are dropped: 5000000 / 1048576
// is about 4.77 and shows as 4 MB.
TEST(UtilText, FormatByteSize) {
  struct Case {
    std::uint64_t n;
    const char* text;
  } cases[] = {
      {0, "0 字节"},        {1024, "1,024 字节"}, {1025, "1 KB"},
      {1048576, "1,024 KB"}, {5000000, "4 MB"},   {123456789012ULL, "117,737 MB"},
      {999, "999 字节"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.n), c.text) << c.n;
}

// The limit counts characters, not bytes, and includes the dots: the shortened Chinese path is
// exactly 14 long. With 12 allowed, "/home/.../a.jpg" would need 15, so the leading folder goes
// too.
TEST(UtilText, CompactPathKeepsBothEnds) {
  struct Case {
    const char* path;
    std::size_t max;
    const char* expected;
  } cases[] = {
      {"/home/u/a.jpg", 20, "/home/u/a.jpg"},
      {"/home/user/pictures/2009/summer/a.jpg", 25, "/home/.../summer/a.jpg"},
      {"/home/user/pictures/2009/summer/a.jpg", 12, ".../a.jpg"},
      {"/home/user/averyveryverylongname.jpg", 10, "averyve..."},
      {"目录一/目录二/目录三/文件.txt", 14, "目录一/.../文件.txt"},
      {"abcdef", 2, ".."},
  };
  for (const Case& c : cases) EXPECT_EQ(CompactPath(c.path, c.max), c.expected) << c.path;
}

}  // namespace
}  // namespace phonaria
