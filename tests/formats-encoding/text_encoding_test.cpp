#include "formats/text_encoding.h"

#include <gtest/gtest.h>

#include <thread>

namespace phonaria {
namespace {

TEST(TextEncoding, GbkRoundTripsChineseAndAscii) {
  const std::string text = "张三 Zhang 短消息";
  std::string gbk = Utf8ToGbk(text);
  EXPECT_EQ(gbk.substr(0, 4), "\xD5\xC5\xC8\xFD");  // 张三
  EXPECT_EQ(GbkToUtf8(gbk), text);
}

TEST(TextEncoding, BadBytesBecomeReplacements) {
  EXPECT_EQ(Utf8ToGbk("a\xFF" "b"), "a?b");
  EXPECT_EQ(GbkToUtf8("a\x81"), "a\xEF\xBF\xBD");  // lone lead byte at the end
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));          // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));          // truncated
  EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD中"));
}

// Converters are kept between calls: a call that ended on a cut or bad sequence must not leave
// anything behind for the next one, on this thread or another.
TEST(TextEncoding, ConversionsDoNotCarryStateFromCallToCall) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(GbkToUtf8("\xD5"), "\xEF\xBF\xBD");            // lead byte without its trail
    EXPECT_EQ(GbkToUtf8("\xC8\xFD"), "三");
    EXPECT_EQ(Utf8ToGbk("\xE4\xB8"), "??");                     // cut UTF-8 sequence
    EXPECT_EQ(Utf8ToGbk("张"), "\xD5\xC5");
  }
  std::string from_thread;
  std::thread([&] { from_thread = GbkToUtf8("\xD5\xC5\xC8\xFD"); }).join();
  EXPECT_EQ(from_thread, "张三");
}

TEST(TextEncoding, Utf16CountsAndSurrogates) {
  EXPECT_EQ(Utf8ToUtf16("A中"), u"A中");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(CountGbkChars("ab中文"), 4u);
}

TEST(TextEncoding, GbkOrderFollowsPinyinOfCommonCharacters) {
  EXPECT_LT(CompareGbk("啊", "张"), 0);  // GB2312 level 1 is ordered by pinyin
  EXPECT_EQ(CompareGbk("abc", "abc"), 0);
  EXPECT_GT(CompareGbk("abcd", "abc"), 0);
}

}  // namespace
}  // namespace phonaria
