// The archive's names: the archive folder's name from the phone's answers, phone file names
// as local names, and which manifest paths are used.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "pages/backup/archive_names.h"

namespace phonaria {
namespace {

// A fixed day, so the expected folder names can be written out.
DateTime Day() {
  DateTime t;
  t.year = 2026;
  t.month = 12;
  t.day = 8;
  return t;
}

TEST(ArchiveFolderName, DateModelAndLastImeiDigitsWithOutsideTextKeptOutOfThePath) {
  struct Case {
    const char* model;
    const char* imei;
    const char* expected;
  };
  // In the third row the separators and line breaks fall out of the IMEI, leaving 350000123456, of
  // which the last six digits are used. A shorter number is used whole, and one without digits
  // adds nothing. A model with no usable character left becomes "phone".
  const Case cases[] = {
      {"S55", "350000000123456", "2026-12-08 S55 123456"},
      {"../../etc", "12", "2026-12-08 etc 12"},
      {"<b>\"><svg onload=x>", "35/00\\00;12\r\n3456", "2026-12-08 bsvg onloadx 123456"},
      {"", "", "2026-12-08 phone"},
      {"..", "abc", "2026-12-08 phone"},
      {"S55\x01\x7f/\\:*?", "9", "2026-12-08 S55 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveFolderName(Day(), c.model, c.imei), c.expected) << c.model;
}

TEST(LocalNamesFor, HostileNamesBecomeOnePlainUniqueNameEach) {
  // The explicit length keeps the bytes after the NUL, and the 300 x's go past the length limit
  // checked below.
  const std::vector<std::string> phone = {
      "..", ".", "", "../../climb", "a/b", "a\\b", "a_b", "ctl\x01\x1b[31m.txt", std::string("nul\0x", 5),
      "%2e%2e%2f", "／..／", std::string(300, 'x'), "same.txt", "same.txt", "/abs", "SAME.txt",
  };
  const std::vector<std::string> local = LocalNamesFor(phone);
  // Result i belongs to phone name i; the checks by index below depend on equal lengths.
  ASSERT_EQ(local.size(), phone.size());
  std::set<std::string> seen;
  for (std::size_t i = 0; i < local.size(); ++i) {
    const std::string& name = local[i];
    std::string folded = name;
    // tolower needs a value in unsigned char range, and the UTF-8 bytes here would be negative
    // where char is signed.
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(seen.insert(folded).second) << "twice, ignoring case: " << name;
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_LE(name.size(), 255u);
    for (char c : name) {
      EXPECT_NE(c, '/') << name;
      EXPECT_NE(c, '\\') << name;
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << name;
    }
  }
  // A name that needs no change keeps it, whatever else maps onto it.
  EXPECT_EQ(local[6], "a_b");
  // Percent sequences are plain text and are not decoded, so this name holds no separator.
  EXPECT_EQ(local[9], "%2e%2e%2f");
  EXPECT_EQ(local[10], "／..／");
  // Names alike but for case are told apart too; byte order decides who keeps the name.
  EXPECT_EQ(local[15], "SAME.txt");
  // 'S' (0x53) sorts before 's' (0x73), so SAME.txt keeps its name although it comes last. The two
  // equal names are then numbered from 2 in list order, ahead of the extension.
  EXPECT_EQ(local[12], "same (2).txt");
  EXPECT_EQ(local[13], "same (3).txt");
  // Each slash turns into an underscore while the dots stay, since ".." is harmless inside a
  // longer name.
  EXPECT_EQ(local[3], ".._.._climb");
}

TEST(LocalNamesFor, TheSameFolderGivesTheSameNamesInAnyOrder) {
  const std::vector<std::string> one = {"a/b", "a\\b", "a_b", "x"};
  const std::vector<std::string> other = {"x", "a_b", "a\\b", "a/b"};
  const std::vector<std::string> first = LocalNamesFor(one);
  const std::vector<std::string> second = LocalNamesFor(other);
  for (std::size_t i = 0; i < one.size(); ++i)
    for (std::size_t j = 0; j < other.size(); ++j) {
      // Names are paired by their text, as the same name sits at different places in the two
      // lists. This works because no name occurs twice.
      if (one[i] == other[j]) {
        EXPECT_EQ(first[i], second[j]) << one[i];
      }
    }
}

TEST(IsPlainRelativePath, OnlyPathsThatStayInsideTheArchive) {
  // Empty parts are refused as well as dots, so a double or trailing slash fails. A backslash is
  // refused even where the system treats it as an ordinary character.
  const std::pair<const char*, bool> cases[] = {
      {"files/a.txt", true},   {"files/Misc/%2e%2e/x", true}, {"manifest.json", true},
      {"", false},             {"/etc/passwd", false},        {"files/../../x", false},
      {"../x", false},         {"files/./x", false},          {"files//x", false},
      {"files/x/", false},     {"files\\..\\x", false},       {"files/a\nb", false},
      {"..", false},
  };
  for (const auto& [path, plain] : cases) EXPECT_EQ(IsPlainRelativePath(path), plain) << path;
}

}  // namespace
}  // namespace phonaria
