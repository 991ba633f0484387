#include "phone/folder_listing.h"

#include <gtest/gtest.h>

namespace phonaria {
namespace {

TEST(FolderListing, AttributesOfFilesAndFolders) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<folder-listing version=\"1.0\">\n"
      "<folder name=\"Bitmap\"/>\n"
      "<file name=\"a.bmp\" size=\"1234\" modified=\"20090928T140500\" user-perm=\"RWD\"/>\n"
      "<file name=\"b.txt\" size=\"7\" user-perm=\"R\"/>\n"
      "<folder name=\"Ringing tone\" modified=\"20100101T000000Z\"/>\n"
      "</folder-listing>\n";
  const FolderEntryList list = ParseFolderListing(text, "", true);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "a.bmp");
  EXPECT_EQ(list[0].is_folder, 0);
  EXPECT_EQ(list[0].size, 1234);
  EXPECT_EQ(list[0].modified, (SystemTime{2009, 9, 0, 28, 14, 5, 0, 0}));
  EXPECT_EQ(list[0].permissions, 7);
  EXPECT_EQ(list[1].name, "b.txt");
  EXPECT_EQ(list[1].permissions, 1);
  EXPECT_EQ(list[1].modified, SystemTime{});
  EXPECT_EQ(list[2].name, "Bitmap");
  EXPECT_EQ(list[2].is_folder, 1);
  EXPECT_EQ(list[2].size, -1);
  EXPECT_EQ(list[2].modified, SystemTime{});
  EXPECT_EQ(list[3].name, "Ringing tone");
  EXPECT_EQ(list[3].modified.year, 2010);

  const FolderEntryList files_only = ParseFolderListing(text, "", false);
  EXPECT_EQ(files_only.size(), 2u);
}

TEST(FolderListing, AttributesStayWithTheirElement) {
  // An element closed with ">" must not take the next element's attributes.
  const std::string text =
      "<folder name=\"x\"></folder>\n<file name=\"y\" size=\"5\"></file>";
  const FolderEntryList list = ParseFolderListing(text, "", true);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "y");
  EXPECT_EQ(list[0].size, 5);
  EXPECT_EQ(list[1].name, "x");
  EXPECT_EQ(list[1].size, -1);
}

TEST(FolderListing, ExtensionFilterIgnoresCase) {
  const std::string text =
      "<file name=\"1.vcf\"/><file name=\"2.VCF\"/><file name=\"1.vcs\"/><file name=\"vcf\"/>";
  const FolderEntryList list = ParseFolderListing(text, ".vcf", false);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "1.vcf");
  EXPECT_EQ(list[1].name, "2.VCF");
}

TEST(FolderListing, MarkedNamesDecodeBackToTheirBytes) {
  // 铃声.mid, each UTF-8 byte re-encoded as a character of its own.
  const std::string raw = "\x1F\xC3\xA9\xC2\x93\xC2\x83\xC3\xA5\xC2\xA3\xC2\xB0.mid";
  EXPECT_EQ(DecodeListingName(raw), "\xE9\x93\x83\xE5\xA3\xB0.mid");
  const FolderEntryList list = ParseFolderListing("<file name=\"" + raw + "\" size=\"3\"/>", "", false);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "\xE9\x93\x83\xE5\xA3\xB0.mid");
  EXPECT_EQ(list[0].size, 3);
  // Unmarked names are taken byte for byte, entities and all.
  EXPECT_EQ(DecodeListingName("a&amp;b"), "a&amp;b");
  EXPECT_EQ(DecodeListingName(std::string(300, 'n')).size(), 259u);
}

TEST(FolderListing, NamesHaveTheirReferencesDecoded) {
  struct Case {
    const char* listed;  // the name as it stands in the listing
    const char* name;    // the name the program shows and uses
  } cases[] = {
      {"Tom &amp; Jerry.txt", "Tom & Jerry.txt"},
      {"&lt;a&gt; &quot;b&quot; &apos;c&apos;", "<a> \"b\" 'c'"},
      {"&amp;amp;", "&amp;"},  // decoded once, not again
      {"&#65;&#x42;&#x6a;&#0000067;", "ABjC"},
      {"&#233;t&#xE9;", "\xC3\xA9t\xC3\xA9"},                   // one UTF-8 character each
      {"&#x94C3;&#x58F0;.mid", "\xE9\x93\x83\xE5\xA3\xB0.mid"},  // 铃声.mid
      {"&#x1F600;", "\xF0\x9F\x98\x80"},                         // beyond the basic plane
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      // Malformed references stay as they stand.
      {"a & b", "a & b"},
      {"a &amp b", "a &amp b"},
      {"&unknown; &AMP; &;", "&unknown; &AMP; &;"},
      {"&#; &#x; &#xZ1; &#12a; &#X41;", "&#; &#x; &#xZ1; &#12a; &#X41;"},
      {"&#0; &#xD800; &#xDFFF; &#x110000; &#99999999999999999999;",
       "&#0; &#xD800; &#xDFFF; &#x110000; &#99999999999999999999;"},
      {"end &#65", "end &#65"},
      {"&&amp;&", "&&&"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeXmlReferences(c.listed), c.name) << c.listed;
    const FolderEntryList list = ParseFolderListing(
        "<folder-listing><file name=\"" + std::string(c.listed) + "\" size=\"9\"/></folder-listing>", "", false);
    ASSERT_EQ(list.size(), 1u) << c.listed;
    EXPECT_EQ(list[0].name, c.name) << c.listed;
    EXPECT_EQ(list[0].size, 9) << c.listed;
  }
  // References are read after the name's own decoding: a marked name keeps its
  // bytes and gets its "&amp;" decoded.
  FolderEntryList list = ParseFolderListing("<file name=\"\x1F\xC3\xA9\xC2\x93\xC2\x83&amp;.txt\"/>", "", false);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "\xE9\x93\x83&.txt");
  // The extension filter sees the decoded name.
  list = ParseFolderListing("<file name=\"a.vc&#102;\"/><file name=\"b&#46;vcf\"/>", ".vcf", false);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "a.vcf");
  EXPECT_EQ(list[1].name, "b.vcf");
}

TEST(FolderListing, BrokenElementsEndThePass) {
  EXPECT_EQ(ParseFolderListing("<file name=\"a\"/><file name=\"unterminated", "", false).size(), 1u);
  EXPECT_TRUE(ParseFolderListing("<file name=", "", true).empty());
}

}  // namespace
}  // namespace phonaria
