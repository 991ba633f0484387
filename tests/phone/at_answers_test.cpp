/*
 * Turns literal AT answers into numbers, text, dates and message bytes through the parsers, with
 * no phone or link involved. Output variables often start from a marker such as -1 or "unchanged",
 * so a case can tell a stored result from one left alone. Message listings are walked with a
 * cursor the caller keeps, binary objects through a callback that receives the bytes. The closing
 * test goes the other way and checks which text may be placed inside a command.
 */
#include "phone/at_answers.h"

#include <gtest/gtest.h>

namespace phonaria {
namespace {

// Both numbers are stored or neither is: "+CSQ: 31" has a readable first number, yet a must still
// be -1 afterwards.
TEST(AtAnswers, TwoNumberAnswers) {
  struct Case {
    const char* answer;
    const char* prefix;
    bool ok;
    int a, b;
  } cases[] = {
      {"+CBC: 0,80", "+CBC:", true, 0, 80},
      {"+CBC: 2,0", "+CBC:", true, 2, 0},
      {"+CSQ: 31,99", "+CSQ:", true, 31, 99},
      {"+CSQ: 31", "+CSQ:", false, -1, -1},
      {"OK", "+CSQ:", false, -1, -1},
      {"+CSQ:", "+CSQ:", false, -1, -1},
  };
  for (const Case& c : cases) {
    int a = -1, b = -1;
    EXPECT_EQ(ParseTwoNumbers(c.answer, c.prefix, &a, &b), c.ok) << c.answer;
    EXPECT_EQ(a, c.a) << c.answer;
    EXPECT_EQ(b, c.b) << c.answer;
  }
}

// The quoted number may come as UCS-2 hex or as plain text. 002B 0031 0032 0033 decodes to "+123",
// while the seven characters of "8613800" do not fill whole four-digit units and stay as they are.
// An empty quoted number is a success that overwrites the old value; an unquoted 145 is a failure
// that leaves it.
TEST(AtAnswers, ServiceCentre) {
  struct Case {
    const char* answer;
    bool ok;
    const char* number;
  } cases[] = {
      {"+CSCA: \"002B003100320033\",145", true, "+123"},
      {"+CSCA: \"+123\",145", true, "+123"},
      {"+CSCA: \"8613800\"", true, "8613800"},
      {"+CSCA: \"\",129", true, ""},
      {"+CSCA: 145", false, "unchanged"},
      {"OK", false, "unchanged"},
  };
  for (const Case& c : cases) {
    std::string number = "unchanged";
    EXPECT_EQ(ParseServiceCenter(c.answer, &number), c.ok) << c.answer;
    EXPECT_EQ(number, c.number) << c.answer;
  }
}

// The result is the upper end of the range listed for the asked object, so (0-500) gives 500, and
// 0 when that object is absent. For databases a range starting at 0 also counts as 0, and a lone
// (1) is 1.
TEST(AtAnswers, Counts) {
  EXPECT_EQ(ParseObjectCount("^SBNR: (\"vcs\",(0-500)),(\"bmp\",(0-3))", "vcs"), 500);
  EXPECT_EQ(ParseObjectCount("^SBNR: (\"bmp\",(0-3))", "vcs"), 0);
  EXPECT_EQ(ParseObjectCount("^SBNR: (\"bmp\",(0-3))", "bmp"), 3);
  EXPECT_EQ(ParseDatabaseCount("^SDBR: (1-250)"), 250);
  EXPECT_EQ(ParseDatabaseCount("^SDBR: (1)"), 1);
  EXPECT_EQ(ParseDatabaseCount("^SDBR: (0-250)"), 0);
  EXPECT_EQ(ParseDatabaseCount("OK"), 0);
}

TEST(AtAnswers, StorageStatus) {
  int used = -1, total = -1;
  EXPECT_TRUE(ParseStorageStatus("+CPBS: \"SM\",12,250", "+CPBS:", &used, &total));
  EXPECT_EQ(used, 12);
  EXPECT_EQ(total, 250);
  // Only the first storage's pair is taken; the "ME",1,100 after it is ignored.
  EXPECT_TRUE(ParseStorageStatus("+CPMS: \"SM\",5,30,\"ME\",1,100", "+CPMS:", &used, &total));
  EXPECT_EQ(used, 5);
  EXPECT_EQ(total, 30);
  // Back to the marker value, so the failing answer below shows that a used count without a total
  // stores nothing.
  used = total = -1;
  EXPECT_FALSE(ParseStorageStatus("+CPBS: \"SM\",12", "+CPBS:", &used, &total));
  EXPECT_EQ(used, -1);
}

TEST(AtAnswers, Clock) {
  SystemTime t;
  ASSERT_TRUE(ParseClock("+CCLK: \"09/09/28,14:05:00\"", &t));
  EXPECT_EQ(t, (SystemTime{2009, 9, 0, 28, 14, 5, 0, 0}));
  SystemTime partial{2009, 9, 0, 28, 14, 5, 0, 0};
  // A clock answer that breaks off still succeeds. 10/01 replaces year and month, the unreadable
  // day keeps the 28 already in the structure, so what the caller put there beforehand matters.
  ASSERT_TRUE(ParseClock("+CCLK: \"10/01/xx\"", &partial));
  EXPECT_EQ(partial.year, 2010);
  EXPECT_EQ(partial.month, 1);
  EXPECT_EQ(partial.day, 28);
  EXPECT_FALSE(ParseClock("+CCLK: 09/09/28", &t));
}

TEST(AtAnswers, PhonebookEntries) {
  std::string name, number;
  ASSERT_TRUE(ParsePhonebookEntry("+CPBR: 3,\"123456\",129,\"5F204E09\"", &name, &number));
  EXPECT_EQ(number, "123456");
  EXPECT_EQ(name, "\xE5\xBC\xA0\xE4\xB8\x89");  // 张三
  // Lower-case hex digits decode to the same name.
  ASSERT_TRUE(ParsePhonebookEntry("+CPBR: 3,\"1\",129,\"5f204e09\"", &name, &number));
  EXPECT_EQ(name, "\xE5\xBC\xA0\xE4\xB8\x89");
  ASSERT_TRUE(ParsePhonebookEntry("+CPBR: 4,\"1\",129,\"\"", &name, &number));
  EXPECT_EQ(name, "");
  // A character outside the basic plane arrives as a surrogate pair.
  ASSERT_TRUE(ParsePhonebookEntry("+CPBR: 5,\"1\",129,\"D83DDE00\"", &name, &number));
  // D83D and DE00 combine to U+1F600, which takes four bytes in UTF-8. Decoding each unit by
  // itself would give two invalid characters.
  EXPECT_EQ(name, "\xF0\x9F\x98\x80");
  // Quotes, commas and a command inside a number stay in it; the name is still the last field.
  for (const std::string_view hostile : {"1\";AT+CMGD=1;\"", "\"", "1,2;3", "\",129,\"", ""}) {
    SCOPED_TRACE(hostile);
    // With the number ",129," the line holds the separator between number and name twice. Stopping
    // at the first closing quote would yield an empty number, so the end of the number has to be
    // found from the name field backwards. The trailing OK lines must not disturb that.
    const std::string line = "+CPBR: 7,\"" + std::string(hostile) + "\",129,\"003C0062003E\"\r\n\r\nOK\r\n";
    ASSERT_TRUE(ParsePhonebookEntry(line, &name, &number));
    EXPECT_EQ(number, hostile);
    EXPECT_EQ(name, "<b>");
  }
  EXPECT_FALSE(ParsePhonebookEntry("", &name, &number));
  EXPECT_FALSE(ParsePhonebookEntry("+CPBR: 3,\"123", &name, &number));
  EXPECT_FALSE(ParsePhonebookEntry("+CPBR: 3,\"123\",129", &name, &number));
  EXPECT_EQ(EncodeUcs2Hex("\xE5\xBC\xA0\xE4\xB8\x89"), "5F204E09");
  EXPECT_EQ(EncodeUcs2Hex("Ab"), "00410062");
}

// What a phone may put into an entry that the local file and the write command cannot carry.
TEST(AtAnswers, PhonebookEntriesKeepOneLineOfText) {
  // The answer is a std::string because one case carries a NUL byte, which would end a plain C
  // string; that case passes its length, 25, explicitly. The literals are split after escapes such
  // as \x7F so that a following digit is not read as part of the escape.
  struct Case {
    std::string answer, name, number;
  };
  const Case cases[] = {
      // NUL units padding a name are left out, wherever they stand.
      {"+CPBR: 1,\"123\",129,\"0041000000420000\"", "AB", "123"},
      {"+CPBR: 2,\"123\",129,\"0000\"", "", "123"},
      // Line breaks, other control characters and DEL in the number are left out.
      {std::string("+CPBR: 3,\"12\r\nEND:VCARD\x01\x7F" "3\",129,\"0041\""), "A", "12END:VCARD3"},
      {std::string("+CPBR: 4,\"1\0" "2\",129,\"0041\"", 25), "A", "12"},
      // Bytes that are not UTF-8 become U+FFFD; well-formed text stays as it is.
      {"+CPBR: 5,\"1\xA7\xFF" "2\",129,\"0041\"", "A", "1\xEF\xBF\xBD\xEF\xBF\xBD" "2"},
      {"+CPBR: 6,\"+86 10 \xE5\xBC\xA0\",145,\"0041\"", "A", "+86 10 \xE5\xBC\xA0"},
  };
  for (const Case& c : cases) {
    std::string name, number;
    ASSERT_TRUE(ParsePhonebookEntry(c.answer, &name, &number)) << c.answer;
    EXPECT_EQ(name, c.name) << c.answer;
    EXPECT_EQ(number, c.number) << c.answer;
    // Once cleaned, these numbers can be put back into a quoted command field.
    EXPECT_TRUE(IsSafeQuotedField(number)) << c.answer;
  }
  // A number holding quotes keeps them (writing it back is refused elsewhere), but still loses
  // its control characters.
  std::string name, number;
  ASSERT_TRUE(ParsePhonebookEntry(std::string("+CPBR: 7,\"1\"\x01;\x7F" "2\",129,\"0041\""), &name, &number));
  EXPECT_EQ(name, "A");
  EXPECT_EQ(number, "1\";2");
}

TEST(AtAnswers, SmsListingSkipsUndecodableEntries) {
  // Entry 2 is skipped because its data is not hex, entry 3 although its data is, because its stat
  // 7 has no status. The announced 24 is not held against the data: entry 1 yields 13 bytes.
  const std::string listing =
      "^SMGL: 1,0,,24\r\n0791448720003023040C914477\r\n"
      "^SMGL: 2,1,,24\r\nZZ\r\n"
      "^SMGL: 3,7,,24\r\n0011\r\n"
      "^SMGL: 4,3,,24\r\n00ab\r\n\r\nOK\r\n";
  // The cursor carries the position from call to call. It moves past skipped entries, and once the
  // listing is used up further calls keep returning nothing.
  std::size_t cursor = 0;
  auto first = NextSmglEntry(listing, &cursor);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->index, 1);
  EXPECT_EQ(first->status, 1);
  EXPECT_EQ(first->pdu.size(), 13u);
  auto second = NextSmglEntry(listing, &cursor);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->index, 4);
  EXPECT_EQ(second->status, 4);
  EXPECT_EQ(second->pdu, (std::vector<std::uint8_t>{0x00, 0xAB}));
  EXPECT_FALSE(NextSmglEntry(listing, &cursor));
  EXPECT_FALSE(NextSmglEntry(listing, &cursor));
  // Counting looks at the entry headers only, so the two skipped entries are included.
  EXPECT_EQ(CountSmglEntries(listing), 4);
  EXPECT_EQ(CountSmglEntries("OK"), 0);
  // Stat values outside 0 to 3 map to 0, which stands for no known status.
  for (auto [stat, status] : {std::pair{0, 1}, {1, 3}, {2, 2}, {3, 4}, {4, 0}, {-1, 0}})
    EXPECT_EQ(SmsStatusFromStat(stat), status);
}

TEST(AtAnswers, BinaryObjectParts) {
  std::vector<std::uint8_t> got;
  // Returning true asks for the next part; a callback returning false ends the walk with -1.
  auto collect = [&](std::span<const std::uint8_t> b) {
    got.insert(got.end(), b.begin(), b.end());
    return true;
  };
  int parts = 0;
  EXPECT_EQ(WalkSbnrParts("^SBNR: \"bmp\",1,1,2\r\n0102\r\n^SBNR: \"bmp\",1,2,2\r\nff\r\nOK",
                          collect, &parts), 1);
  EXPECT_EQ(parts, 2);
  EXPECT_EQ(got, (std::vector<std::uint8_t>{1, 2, 0xFF}));
  got.clear();
  // An answer without parts is still a success, and the part count is reset to 0 from the earlier
  // 2.
  EXPECT_EQ(WalkSbnrParts("OK", collect, &parts), 1);
  EXPECT_EQ(parts, 0);
  // A header with no data line after it, or with one that is not hex, gives 0, which keeps a
  // malformed answer apart from a callback's refusal.
  EXPECT_EQ(WalkSbnrParts("^SBNR: \"bmp\",1,1,1", collect, &parts), 0);
  EXPECT_EQ(WalkSbnrParts("^SBNR: \"bmp\",1,1,1\r\nOK", collect, &parts), 0);
  EXPECT_EQ(WalkSbnrParts("^SBNR: 1\r\n01\r\n", [](auto) { return false; }, &parts), -1);
}

// A quoted field may be empty and may hold spaces, but no quote, control character or DEL. Storage
// names follow a stricter rule: a comma, a space or an empty name is refused as well.
TEST(AtAnswers, FieldsThatCouldEndACommandAreRefused) {
  for (const char* bad : {"12\"3", "12\r", "1\n2", "12\x1A", "\x1B", "1\x7F"})
    EXPECT_FALSE(IsSafeQuotedField(bad)) << bad;
  for (const char* good : {"", "+8613800138000", "*#06#", "12 34"})
    EXPECT_TRUE(IsSafeQuotedField(good)) << good;
  for (const char* bad : {"", "SM\"", "SM\r", "SM,ME", "S M"})
    EXPECT_FALSE(IsSafeStorageName(bad)) << bad;
  EXPECT_TRUE(IsSafeStorageName("ME"));
}

}  // namespace
}  // namespace phonaria
