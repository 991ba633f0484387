// The recipients text; group files: the exact bytes written, what is read from any line ends, incomplete pairs,
// the size cap and the names that may become files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "pages/recipients/recipient_groups.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

TEST(RecipientText, RecipientsDropEmptyEntriesUnlessAllAreEmpty) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitRecipients("111; 222 ;"), (V{"111", "222"}));
  EXPECT_EQ(SplitRecipients(" ;;333"), (V{"333"}));
  EXPECT_EQ(SplitRecipients(""), (V{""}));
  EXPECT_EQ(SplitRecipients(" ; "), (V{""}));
  EXPECT_EQ(SplitRecipients("abc;1"), (V{"abc", "1"}));
}

TEST(RecipientGroups, WritesNameAndNumberLinesWithCrCrLf) {
  const std::vector<Recipient> rows = {{"张三", "13912345678"}, {"?", "123"}};
  // GB18030: 张三 = D5 C5 C8 FD.
  EXPECT_EQ(FormatGroupFile(rows), "\xD5\xC5\xC8\xFD\r\r\n13912345678\r\r\n?\r\r\n123\r\r\n");
  EXPECT_EQ(ParseGroupFile(FormatGroupFile(rows)), rows);
}

TEST(RecipientGroups, ReadsAnyLineEndsAndStopsAtAnIncompletePair) {
  using V = std::vector<Recipient>;
  EXPECT_EQ(ParseGroupFile("a\n1\r\nb\r2\n"), (V{{"a", "1"}}));  // "b\r2" is one text-mode line
  EXPECT_EQ(ParseGroupFile("a\r\n1\r\nb\r\n2"), (V{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(ParseGroupFile("a\r\n1\r\nlast name\r\n"), (V{{"a", "1"}}));
  EXPECT_EQ(ParseGroupFile(""), V{});
  // A value cannot carry a line end into the file.
  EXPECT_EQ(FormatGroupFile(V{{"x\r\ny", "1\n2"}}), "xy\r\r\n12\r\r\n");
}

TEST(RecipientGroups, OnlyPlainNamesBecomeFiles) {
  EXPECT_EQ(GroupFileName("朋友"), "朋友.group");
  EXPECT_EQ(GroupFileName("  work mates "), "work mates.group");
  for (const char* bad : {"", "  ", "a/b", "a\\b", "a:b", "a*", "a?", "\"a\"", "<a>", "a|b", ".", "..", "a\x01"})
    EXPECT_FALSE(GroupFileName(bad)) << bad;
}

TEST(RecipientGroups, ListsAndReadsFilesWithACap) {
  char pattern[] = "/tmp/groups-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  ASSERT_TRUE(WriteGroup((dir / "朋友.group").string(), std::vector<Recipient>{{"a", "1"}}));
  std::ofstream((dir / "big.group").string()) << std::string(kGroupFileCap + 1, 'x');
  std::ofstream((dir / "other.txt").string()) << "a\n1\n";
  std::vector<std::string> names = ListGroups(dir.string() + "/");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big", "朋友"}));
  EXPECT_EQ(ReadGroup((dir / "朋友.group").string()), (std::vector<Recipient>{{"a", "1"}}));
  EXPECT_TRUE(ReadGroup((dir / "big.group").string()).empty());
  EXPECT_TRUE(ReadGroup((dir / "missing.group").string()).empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace phonaria
