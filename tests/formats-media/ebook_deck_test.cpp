/*
 * Checks how plain text becomes a book of small binary WBXML decks and how decks are read back as
 * HTML. Source text passes through EbookSourceToUtf8 and JoinEbookLines, which leaves paragraphs
 * separated by CR, and ApplyEbookLineLimit can add forced breaks. EncodeEbookDeck takes one page
 * from the front of the remaining text, BuildEbookDecks returns the pages together, and
 * MakeEbookFromFile writes them as numbered files. On the reading side a requested name is first
 * mapped to a deck file inside the reading folder, then decoded into text and links.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formats/ebook_maker.h"
#include "formats/wbxml_deck_reader.h"
#include "tests/formats-media/media_test_support.h"

namespace phonaria {
namespace {

using test::Bytes;

// A string literal with its embedded zero bytes.
template <std::size_t N>
std::string Lit(const char (&text)[N]) {
  // N counts the literal's closing zero, hence N - 1. Passing the length keeps the embedded zeros;
  // building from a plain char pointer would stop at the first one.
  return std::string(text, N - 1);
}

std::string Repeat(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// The span only points into s, so the string has to outlive the use of the result.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Cost of text on a page: a line break takes 3 deck bytes, anything else its own bytes.
int Cost(std::string_view text) {
  int cost = 0;
  // A CR becomes 0x00 0x26 0x03 in the deck: the running string ends, the break element follows
  // and a new string opens.
  for (char c : text) cost += c == '\r' ? 3 : 1;
  return cost;
}

// The text bytes a page of the book "mybook" may hold, for pages 1 to 9: 1400 less 40 in
// reserve, twice the 15 bytes of "mybook_0001.wml", the 3 of " P1", and 4.
constexpr int kMyBookBudget = 1323;

std::size_t LastCharStart(std::string_view text) {
  // text must not be empty, because size() - 1 would wrap. The loop steps back over UTF-8
  // continuation bytes: in "a中", four bytes long, it goes from index 3 to index 1.
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

TEST(EbookMaker, OnePageDecksHaveTheExactBytes) {
  // The text is followed by a break element before the paragraph closes, and the page label comes
  // after that as a string of its own. A book of one page has no link bytes between them.
  EXPECT_EQ(BuildEbookDecks("AB", "book"),
            std::vector<std::string>{Lit("\x01\x04\x6A\x00\x7F\x67\x60\x03\x41\x42\x00\x26\x01\x03\x20\x50"
                                                 "\x31\x00\x01\x01")});
  // Three paragraphs separated by blank lines: two br elements between them, no links.
  std::string text = JoinEbookLines("one\r\n\r\ntwo  \n\n\nthree\n");
  ASSERT_EQ(text, "one\rtwo\rthree");
  EXPECT_EQ(BuildEbookDecks(text, "book"),
            std::vector<std::string>{Lit("\x01\x04\x6A\x00\x7F\x67\x60\x03one\x00\x26\x03two\x00\x26\x03three"
                                                 "\x00\x26\x01\x03 P1\x00\x01\x01")});
}

TEST(EbookMaker, LongTextsPageWithinTheBudgetAndLinkBothWays) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The samples use characters of 1 to 4 bytes, so that a limit counted in bytes can fall inside a
  // character.
  const Case cases[] = {
      {"Chinese with paragraphs", Repeat("电子书的文字内容。" + Repeat("中", 37) + "\r", 60)},
      {"ASCII", Repeat("The quick brown fox jumps over the lazy dog.\r", 120)},
      {"two-byte letters", Repeat("\xC3\xA9t\xC3\xA9", 900)},
      {"characters outside the basic plane", Repeat("\xF0\x9F\x98\x80", 900)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // JoinEbookLines gives text without a CR at the end, so the samples are brought to the same
    // form before paging.
    std::string rest = c.text;
    while (!rest.empty() && rest.back() == '\r') rest.pop_back();
    std::string joined;
    std::vector<std::string> decks;
    std::size_t pos = 0;
    while (pos < rest.size()) {
      // A CR where a page would start goes into no deck. It is added to joined to keep the text
      // comparison exact, and stepped over here as BuildEbookDecks does, or the two lists of decks
      // would differ.
      if (rest[pos] == '\r') {
        joined += '\r';
        ++pos;
        continue;
      }
      const int page = static_cast<int>(decks.size()) + 1;
      std::string deck;
      std::size_t taken = EncodeEbookDeck(std::string_view(rest).substr(pos), "mybook", page, deck);
      // A page that took nothing would leave pos where it is, and the loop would not end.
      ASSERT_GT(taken, 0u);
      std::string_view slice = std::string_view(rest).substr(pos, taken);
      pos += taken;
      joined += slice;
      EXPECT_LE(deck.size(), 1400u);
      if (pos < rest.size()) {
        // The page ends on a character boundary, with the character that reached the budget on it.
        EXPECT_NE(static_cast<unsigned char>(rest[pos]) & 0xC0, 0x80) << "page " << page;
        ASSERT_LT(page, 10) << "the budget above holds for one-digit pages";
        // The character that reaches the budget still goes on the page. Of the 4-byte characters,
        // 330 cost 1320, below 1323, and 331 cost 1324, so a page holds 331. The overrun comes out
        // of the 40 bytes in reserve.
        EXPECT_GE(Cost(slice), kMyBookBudget);
        EXPECT_LT(Cost(slice.substr(0, LastCharStart(slice))), kMyBookBudget);
      }
      decks.push_back(std::move(deck));
    }
    EXPECT_EQ(joined, rest) << "pages hold the whole text";
    ASSERT_GE(decks.size(), 3u);
    EXPECT_EQ(decks, BuildEbookDecks(rest, "mybook"));
    for (std::size_t i = 0; i < decks.size(); ++i) {
      const int page = static_cast<int>(i) + 1;
      auto content = DecodeEbookDeck(AsBytes(decks[i]));
      ASSERT_TRUE(content);
      // Page numbers in links are padded to three digits: page 9 links forward to 010, page 10
      // back to 009. Two cases are enough because the check above keeps these books to 10 pages.
      std::string next = "<a href=\"/ebook/open=mybook_" + std::string(page + 1 < 10 ? "00" : "0") +
                         std::to_string(page + 1) + ".wml\">NEXT</a>&nbsp;";
      std::string prev = "<a href=\"/ebook/open=mybook_" + std::string(page - 1 < 10 ? "00" : "0") +
                         std::to_string(page - 1) + ".wml\">PREV</a>&nbsp;";
      std::string expected = (i + 1 < decks.size() ? next : "") + (i > 0 ? prev : "");
      EXPECT_EQ(content->links, expected) << "page " << page;
      const bool both = i > 0 && i + 1 < decks.size();
      // Looks for the end of one link, a string holding one blank, and the byte that starts the
      // next link.
      EXPECT_EQ(decks[i].find(Lit("\x01\x03\x20\x00\xDC")) != std::string::npos, both)
          << "a blank between NEXT and PREV only when both are there";
      std::string label = std::string("\x01\x03 P") + std::to_string(page) + Lit("\x00\x01\x01");
      EXPECT_TRUE(decks[i].ends_with(label)) << "page " << page;
    }
  }
}

TEST(EbookMaker, TextBudgetFollowsTheNameAndThePageNumber) {
  struct Case {
    const char* name;
    int page;
    int budget;
  };
  // The budget is 1400 - 40 - twice the link name - the label - 4. For page 10000 the name has 16
  // bytes and the label 7: 1400 - 40 - 32 - 7 - 4 = 1317. "书" is 3 bytes, so its link name has 12
  // and the budget is 1329.
  const Case cases[] = {
      {"mybook", 1, 1323},
      {"mybook", 9, 1323},
      {"mybook", 10, 1322},  // " P10" is a byte longer
      {"my.book", 2, 1321},
      {"书", 1, 1329},       // the name's UTF-8 bytes count
      {"mybook", 10000, 1317},  // "_10000.wml" and " P10000"
  };
  for (const Case& c : cases) EXPECT_EQ(EbookTextBudget(c.name, c.page), c.budget) << c.name << " " << c.page;
}

TEST(EbookMaker, LineLimitForcesBreaks) {
  const std::string c8 = Repeat("汉", 8);
  struct Case {
    const char* name;
    std::string text;
    int limit;
    std::string expected;
  };
  // The limit counts full-width characters: 8 means 16 columns, with ASCII taking one and Chinese
  // two. A break goes in before the next character once 16 columns are reached, so "a" and 8
  // Chinese characters share a line of 17 columns, since the 15 after the seventh were still
  // short. A paragraph's own CR at that place serves as the break and is not doubled.
  const Case cases[] = {
      {"20 characters at 8 a line", Repeat("汉", 20), 8, c8 + "\r" + c8 + "\r" + Repeat("汉", 4)},
      {"ASCII counts half", Repeat("a", 17), 8, Repeat("a", 16) + "\ra"},
      {"one more after an odd count of ASCII", "a" + Repeat("汉", 9), 8, "a" + c8 + "\r汉"},
      {"a paragraph break right after a forced break disappears", c8 + "\rx", 8, c8 + "\rx"},
      {"no break at the very end", c8, 8, c8},
      {"a shorter paragraph keeps its break", "汉汉\r汉", 8, "汉汉\r汉"},
      {"limit 0 leaves the text", Repeat("汉", 20), 0, Repeat("汉", 20)},
      {"limit below 0 counts as 0", Repeat("汉", 20), -3, Repeat("汉", 20)},
      {"limit above 100 counts as 0", Repeat("a", 300), 101, Repeat("a", 300)},
      {"limit 100 holds 200 columns", Repeat("a", 201), 100, Repeat("a", 200) + "\ra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ApplyEbookLineLimit(c.text, c.limit), c.expected);
  }
}

TEST(EbookMaker, SourceTextIsJoinedAndDecoded) {
  struct Case {
    const char* name;
    std::string source;
    std::string expected;
  };
  // Only blanks at the end of a line go; the one before "b" stays as indentation. The bytes D6 D0
  // cannot be UTF-8, since D0 is no continuation byte, so the GBK source can be told apart without
  // a mark.
  const Case cases[] = {
      {"trailing blanks and blank lines go", "a  \r\n\r\n b\t\n \n\n", "a\r b"},
      {"zero bytes are left out", Lit("x\0y\nz"), "xy\rz"},
      {"only blanks", "  \n\t\r\n", ""},
      {"GBK source", "\xD6\xD0\xCE\xC4\r\n\xCA\xE9", "中文\r书"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF中文\n", "中文"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinEbookLines(EbookSourceToUtf8(c.source)), c.expected);
  }
}

class EbookFiles : public testing::Test {
 protected:
  void SetUp() override { folder_ = test::MakeTempFolder("ebook"); }
  // GoogleTest runs TearDown even when an ASSERT ends the test body early, so the folder is
  // removed after failures too.
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

// The text of a deck as written: the bytes after the deck's opening up to the paragraph's
// end, each line break element read back as CR.
std::string DeckText(const std::string& deck) {
  const std::string opening = Lit("\x01\x04\x6A\x00\x7F\x67\x60\x03");
  const std::string line_break = Lit("\x00\x26\x03");
  EXPECT_TRUE(deck.starts_with(opening));
  std::string text;
  for (std::size_t pos = opening.size(); pos < deck.size();) {
    const std::size_t end = deck.find(Lit("\x00\x26"), pos);
    if (end == std::string::npos) break;
    text.append(deck, pos, end - pos);
    // A 0x03 after the break means another line follows. Anything else makes it the paragraph's
    // closing break, which is not part of the text: one 00 26 03 two 00 26 01 reads back as "one",
    // CR, "two".
    if (deck.compare(end, line_break.size(), line_break) != 0) break;
    text += '\r';
    pos = end + line_break.size();
  }
  return text;
}

TEST_F(EbookFiles, MakeWritesNumberedDecksBesideTheText) {
  const std::string paragraph = "第一章 开始。" + Repeat("文", 50);
  const std::string text = Repeat(paragraph + "\n\n", 40);
  test::WriteAll(folder_ / "my.book.txt", text);
  EbookMakeResult result = MakeEbookFromFile(folder_ / "my.book.txt", 0);
  ASSERT_EQ(result.error, EbookMakeError::kNone);
  // Only the last extension goes. The dot inside the name stays and is carried into the page files
  // and links.
  EXPECT_EQ(result.base_name, "my.book");
  EXPECT_EQ(result.folder, folder_);
  // 40 paragraphs of 169 bytes with a break (3 bytes) between them, at most 1321 bytes a page.
  ASSERT_EQ(result.pages, 6);
  // The text costs 40 * 169 + 39 * 3 = 6877 bytes, and 6877 / 1321 is about 5.2, so a sixth page
  // is needed.
  const char* files[] = {"my.book_001.wmlc", "my.book_002.wmlc", "my.book_003.wmlc",
                         "my.book_004.wmlc", "my.book_005.wmlc", "my.book_006.wmlc"};
  std::string pages_text;
  for (int page = 1; page <= 6; ++page) {
    SCOPED_TRACE(page);
    const Bytes bytes = test::ReadAll(folder_ / files[page - 1]);
    const std::string deck(bytes.begin(), bytes.end());
    EXPECT_LE(deck.size(), 1400u);
    EXPECT_TRUE(deck.ends_with("\x01\x03 P" + std::to_string(page) + Lit("\x00\x01\x01")));
    auto content = DecodeEbookDeck(AsBytes(deck));
    ASSERT_TRUE(content);
    const std::string next = page < 6 ? "<a href=\"/ebook/open=my.book_00" + std::to_string(page + 1) +
                                            ".wml\">NEXT</a>&nbsp;"
                                      : "";
    const std::string prev =
        page > 1 ? "<a href=\"/ebook/open=my.book_00" + std::to_string(page - 1) + ".wml\">PREV</a>&nbsp;" : "";
    EXPECT_EQ(content->links, next + prev);
    pages_text += DeckText(deck);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "my.book_007.wmlc"));
  // The pages hold the paragraphs in order; a break that falls at the start of a page is
  // left out, the others stay.
  std::string without_breaks = pages_text;
  std::erase(without_breaks, '\r');
  EXPECT_EQ(without_breaks, Repeat(paragraph, 40));
  // 40 paragraphs have 39 breaks between them. Five pages follow the first, and the start of each
  // can swallow one break, so at least 34 remain.
  EXPECT_GE(std::count(pages_text.begin(), pages_text.end(), '\r'), 39 - 5);
  EXPECT_TRUE(pages_text.starts_with(paragraph + "\r" + paragraph));

  // The same text in GBK gives the same book.
  std::filesystem::create_directory(folder_ / "gbk");
  test::WriteAll(folder_ / "gbk" / "my.book.txt", std::string_view("\xB5\xDA\xD2\xBB\n"));
  ASSERT_EQ(MakeEbookFromFile(folder_ / "gbk" / "my.book.txt", 0).pages, 1);
  Bytes deck = test::ReadAll(folder_ / "gbk" / "my.book_001.wmlc");
  // The source bytes B5 DA D2 BB are GBK, while the deck has to hold the same two characters in
  // UTF-8.
  EXPECT_NE(std::string(deck.begin(), deck.end()).find("第一"), std::string::npos);
}

TEST_F(EbookFiles, MakeReportsItsFailures) {
  EXPECT_EQ(MakeEbookFromFile(folder_ / "missing.txt", 0).error, EbookMakeError::kUnreadable);
  EXPECT_EQ(MakeEbookFromFile(folder_, 0).error, EbookMakeError::kUnreadable);

  test::WriteAll(folder_ / "blank.txt", std::string_view(" \r\n\t\n"));
  EXPECT_EQ(MakeEbookFromFile(folder_ / "blank.txt", 0).error, EbookMakeError::kEmpty);

  // A page file that cannot be created stops the making; pages before it stay.
  test::WriteAll(folder_ / "b.txt", Repeat("长文本", 2000));
  // A folder that already has the second page's name makes creating that file fail whatever rights
  // the user has; a read-only file would not stop root. The page count then covers only what was
  // written before it.
  std::filesystem::create_directory(folder_ / "b_002.wmlc");
  EbookMakeResult result = MakeEbookFromFile(folder_ / "b.txt", 0);
  EXPECT_EQ(result.error, EbookMakeError::kCreateFailed);
  EXPECT_EQ(result.pages, 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "b_001.wmlc"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "b_003.wmlc"));
}

TEST_F(EbookFiles, NonAsciiNamesAreConfirmedFirst) {
  test::WriteAll(folder_ / "书.txt", std::string_view("AB"));
  int asked = 0;
  // The comma operator counts the question first and then returns the answer, so asked shows how
  // often the callback ran.
  EbookMakeResult declined = MakeEbookFromFile(folder_ / "书.txt", 0, [&] { return ++asked, false; });
  EXPECT_EQ(declined.error, EbookMakeError::kNameDeclined);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1) << "nothing written";

  EbookMakeResult accepted = MakeEbookFromFile(folder_ / "书.txt", 0, [&] { return ++asked, true; });
  EXPECT_EQ(accepted.pages, 1);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "书_001.wmlc"));

  test::WriteAll(folder_ / "plain.txt", std::string_view("AB"));
  // The callback would decline here, so the page file can exist only if its answer was not needed.
  MakeEbookFromFile(folder_ / "plain.txt", 0, [&] { return ++asked, false; });
  EXPECT_EQ(asked, 2) << "ASCII names are not asked about";
  EXPECT_TRUE(std::filesystem::exists(folder_ / "plain_001.wmlc"));
}

TEST_F(EbookFiles, PageFilesStayInTheTextsFolder) {
  // Backslashes and dots in a Linux file name are ordinary characters of one component.
  const std::string name = "..\\..\\evil.txt";
  test::WriteAll(folder_ / name, std::string_view("AB"));
  EbookMakeResult result = MakeEbookFromFile(folder_ / name, 0);
  ASSERT_EQ(result.pages, 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "..\\..\\evil_001.wmlc"));
  EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "evil_001.wmlc"));
}

TEST(EbookReader, ShowsTextLiterallyAndLinksSafely) {
  // The optional is dereferenced without a check, so this helper is only for decks that have a
  // full header.
  auto text_of = [](const std::string& deck) { return DecodeEbookDeck(AsBytes(deck))->text; };
  EXPECT_EQ(text_of(BuildEbookDecks("AB", "x")[0]), "AB<br>");
  // Blanks become no-break spaces, so that runs of them survive in HTML, and a CR becomes a br
  // element. The last br comes from the paragraph's closing break, not from the source text.
  EXPECT_EQ(text_of(BuildEbookDecks("a < b &  c\r<i>\"q\"", "x")[0]),
            "a&nbsp;&lt;&nbsp;b&nbsp;&amp;&nbsp;&nbsp;c<br>&lt;i&gt;&quot;q&quot;<br>");

  // Link names from the deck are one URL segment and the labels plain text.
  const std::string hostile = Lit("\x01\x04\x6A\x00\x7F\x67\x60\x03hi\x00") +
                              Lit("\xDC\x4A\x03\"><script>x\x00\x01\x03<img src=x>\x00\x01\x01") +
                              Lit("\xDC\x4A\x03\xE4\xB9\xA6 1.wml\x00\x01\x03\xE4\xB9\xA6\x00\x01");
  auto content = DecodeEbookDeck(AsBytes(hostile));
  ASSERT_TRUE(content);
  EXPECT_EQ(content->text, "hi");
  // The name stands in a URL and is percent-encoded, while the label stands in page text and is
  // HTML-escaped. So 书 and the blank become %E4%B9%A6%20 in the name, but the label keeps 书 as it
  // is.
  EXPECT_EQ(content->links,
            "<a href=\"/ebook/open=%22%3E%3Cscript%3Ex\">&lt;img src=x&gt;</a>&nbsp;"
            "<a href=\"/ebook/open=%E4%B9%A6%201.wml\">书</a>&nbsp;");
  // The 27 characters are the escaped file name (19), the no-break space entity (6) and the
  // opening of the first link (2).
  EXPECT_EQ(EbookReadHtml("a<b>_001.wmlc", *content).substr(0, 27), "a&lt;b&gt;_001.wmlc&nbsp;<a");
}

TEST(EbookReader, HandlesStringTablesAndDamagedDecks) {
  struct Case {
    const char* name;
    std::string deck;
    std::optional<std::string> text;
  };
  // In the first case the table is h, i, 0, z, 4 bytes long. Offset 0 gives "hi" up to the zero,
  // offset 3 gives "z" up to the table's end, and offsets 9 and 4 lie outside and add nothing.
  // Damage after the 4-byte header costs only the text that cannot be read, while a shorter deck
  // gives no content at all.
  const Case cases[] = {
      {"string table references inside p",
       Lit("\x01\x04\x6A\x04hi\x00z\x60\x83\x00\x83\x03\x83\x09\x83\x04\x01"), "hiz"},
      {"string table references inside a link are not text",
       Lit("\x01\x04\x6A\x03hi\x00\x60\xDC\x4A\x03t\x00\x01\x83\x00\x01\x01"), ""},
      {"string table longer than the file", Lit("\x01\x04\x6A\xF0\x60\x83\x00"), ""},
      {"inline string without its end", Lit("\x01\x04\x6A\x00\x60\x03" "abc"), "abc"},
      {"reference without its offset", Lit("\x01\x04\x6A\x00\x60\x83"), ""},
      {"header only", Lit("\x01\x04\x6A\x00"), ""},
      {"bad UTF-8 becomes replacement characters", Lit("\x01\x04\x6A\x00\x60\x03\xFF\x00"),
       "\xEF\xBF\xBD"},
      {"shorter than a header", Lit("\x01\x04\x6A"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto content = DecodeEbookDeck(AsBytes(c.deck));
    // Has to come first: it ends the test when only one side has a value, so the expected text
    // below is read only where it exists.
    ASSERT_EQ(content.has_value(), c.text.has_value());
    if (content) {
      EXPECT_EQ(content->text, *c.text);
    }
  }
}

TEST(EbookReader, NamesMapToDeckFilesInTheReadingFolder) {
  struct Case {
    const char* name;
    const char* file;
  };
  // Everything up to the last slash or backslash is dropped, and the ending is matched without
  // regard to case and written as .wmlc. Names with another ending give an empty string.
  const Case cases[] = {
      {"mybook_002.wml", "mybook_002.wmlc"},  {"mybook_002.wmlc", "mybook_002.wmlc"},
      {"Book.WML", "Book.wmlc"},              {"../../etc/x.wml", "x.wmlc"},
      {"..\\..\\x.wmlc", "x.wmlc"},           {"/abs/y.wml", "y.wmlc"},
      {"notes.txt", ""},                      {"deck.wm", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EbookDeckFileFor(c.name), c.file) << c.name;

  auto folder = test::MakeTempFolder("deck");
  std::filesystem::create_directory(folder / "sub");
  const auto decks = BuildEbookDecks(Repeat("页", 1200), "mybook");
  ASSERT_GE(decks.size(), 2u);
  test::WriteAll(folder / "sub" / "mybook_002.wmlc", decks[1]);
  // The first page goes under the same file name one folder up. It has no PREV link, so the links
  // tell which of the two files was read.
  test::WriteAll(folder / "mybook_002.wmlc", decks[0]);
  auto read = ReadEbookDeck(folder / "sub", "mybook_002.wml");
  ASSERT_TRUE(read);
  EXPECT_NE(read->links.find("PREV"), std::string::npos) << "page 2 of the sub folder was read";
  EXPECT_FALSE(ReadEbookDeck(folder / "sub", "../mybook_002.txt"));
  // If the leading dots were followed, this would open the first page's deck above, and the links
  // compared below would differ.
  auto escaped = ReadEbookDeck(folder / "sub", "../mybook_002.wml");
  ASSERT_TRUE(escaped) << "the name part is read inside the reading folder";
  EXPECT_EQ(escaped->links, read->links);
  EXPECT_FALSE(ReadEbookDeck(folder, "missing.wml"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace phonaria
