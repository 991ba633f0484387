// Independent decoders agree with ours: ImageMagick reads our BMPs as the same pixels as
// the GIF or PNG they came from, and wbxml2xml reads our decks as WML 1.1 with the same
// text and links. A missing peer program fails its test with what to install.
#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/ebook_maker.h"
#include "formats/gif_reader.h"
#include "formats/png_to_bmp.h"
#include "tests/formats-media/media_test_support.h"

namespace phonaria {
namespace {

using test::Bytes;
using test::Quote;

// Gives each test its own temporary folder. TearDown also runs after a failed ASSERT, so the
// folder goes away either way.
class PeerDecoders : public testing::Test {
 protected:
  void SetUp() override { folder_ = test::MakeTempFolder("peer"); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // The picture's first frame as 8-bit RGB triples, as ImageMagick decodes it.
  std::string MagickRgb(const std::string& file) {
    std::string rgb;
    // The "[0]" picks the first frame and is quoted with the path so that the shell does not read
    // it as a pattern. The output is bare samples without a header, so pictures of different file
    // formats can be compared byte for byte. A failed run only records an error and still returns,
    // so callers check for an empty result.
    EXPECT_EQ(test::RunCommand("convert " + Quote(file + "[0]") + " -depth 8 rgb:- 2>/dev/null", &rgb), 0) << file;
    return rgb;
  }

  std::filesystem::path folder_;
};

// Each case runs from ImageMagick's GIF through GifAnimation to a BMP, and then has ImageMagick
// decode both files. The cases cover several colour counts, widths that need row padding,
// interlacing and a file of two frames.
TEST_F(PeerDecoders, ImageMagickSeesOurGifBmpsAsTheGifPixels) {
  ASSERT_TRUE(test::RequireProgram("convert"));
  struct Case {
    const char* name;
    const char* make;  // convert arguments producing the GIF
  };
  const Case cases[] = {
      {"2 colours, 101 wide", "-size 101x9 pattern:checkerboard -colors 2"},
      {"4 colours", "-size 37x23 -seed 4 plasma:fractal -colors 4"},
      {"16 colours, interlaced", "-size 40x33 -seed 5 plasma:fractal -colors 16 -interlace GIF"},
      {"256 colours of noise", "-size 150x100 -seed 6 xc: +noise Random -colors 256"},
      {"256 colours of noise, interlaced", "-size 97x61 -seed 7 xc: +noise Random -colors 256 -interlace GIF"},
      {"two frames", "-size 20x10 xc:red -size 20x10 xc:blue -colors 2"},
      {"height 3, interlaced", "-size 5x3 -seed 8 plasma:fractal -colors 8 -interlace GIF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string gif = Path("in.gif");
    const std::string bmp = Path("out.bmp");
    // The arguments stay unquoted so that the shell splits them; only the path is quoted.
    ASSERT_EQ(test::RunCommand(std::string("convert ") + c.make + " " + Quote(gif) + " 2>/dev/null"), 0);
    GifAnimation animation;
    ASSERT_GE(animation.Load(gif), 1);
    ASSERT_TRUE(animation.frames()[0].SaveAsBmp(bmp));
    const std::string expected = MagickRgb(gif);
    // Without this, two failed decodings would compare as equal empty strings.
    ASSERT_FALSE(expected.empty());
    // Compared inside EXPECT_TRUE so that a mismatch does not print the raw pixels, 45000 bytes
    // for the 150 × 100 case.
    EXPECT_TRUE(MagickRgb(bmp) == expected) << "pixels differ";
  }
}

// Compares the PNG and its BMP as ImageMagick decodes them, and checks that the BMP keeps the
// PNG's bit depth. The last part covers a depth that is refused.
TEST_F(PeerDecoders, ImageMagickSeesOurPngBmpsAsThePngPixels) {
  ASSERT_TRUE(test::RequireProgram("convert"));
  struct Case {
    const char* name;
    const char* make;  // convert arguments producing the PNG, or null for a libpng-made one
    int depth;
    bool interlaced;
  };
  const Case cases[] = {
      {"ImageMagick palette PNG", "-size 64x40 -seed 9 plasma:fractal -colors 20 PNG8:", 8, false},
      {"ImageMagick interlaced palette PNG", "-size 33x17 -seed 10 plasma:fractal -colors 200 -interlace PNG PNG8:", 8,
       true},
      {"depth 1", nullptr, 1, false},
      {"depth 4", nullptr, 4, false},
      {"depth 4, interlaced", nullptr, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = Path("in.png");
    const std::string bmp = Path("out.bmp");
    if (c.make) {
      // The arguments end in "PNG8:" and the path follows without a space, so the shell joins both
      // into one word that names the format and the file.
      ASSERT_EQ(test::RunCommand(std::string("convert ") + c.make + Quote(png) + " 2>/dev/null"), 0);
    } else {
      test::PngShape shape;
      shape.width = 45;
      shape.height = 21;
      shape.bit_depth = c.depth;
      // As many colours as the depth can index: 2 for depth 1, 16 for depth 4.
      shape.palette_entries = 1 << c.depth;
      shape.interlaced = c.interlaced;
      for (int i = 0; i < shape.width * shape.height; ++i) {
        // The width is 45, so i / 45 is the row number and shifts the pattern from row to row. At
        // depth 4, pixel 46 is (322 + 1) % 16 = 3.
        shape.pixels.push_back(static_cast<std::uint8_t>((i * 7 + i / 45) % shape.palette_entries));
      }
      test::WriteAll(png, test::BuildPng(shape));
    }
    ASSERT_TRUE(ConvertPngToBmp(png, bmp));
    Bytes out = test::ReadAll(bmp);
    // The bit count is a 16-bit field at offset 28 of a BMP, so 30 bytes must be there to read it.
    ASSERT_GE(out.size(), 30u);
    EXPECT_EQ(test::Le16At(out, 28), c.depth);
    const std::string expected = MagickRgb(png);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(MagickRgb(bmp) == expected) << "pixels differ";
  }
  // ImageMagick's 2-bit palette PNG has no BMP depth and is refused.
  const std::string two_bit = Path("two.png");
  // Three colours need 2 bits per pixel.
  ASSERT_EQ(test::RunCommand("convert -size 30x10 -seed 2 plasma:fractal -colors 3 -type Palette " + Quote(two_bit) +
                             " 2>/dev/null"),
            0);
  // Known content is put in the output path first, to show that a refused conversion leaves an
  // existing file as it was.
  test::WriteAll(Path("kept.bmp"), std::string_view("kept"));
  EXPECT_FALSE(ConvertPngToBmp(two_bit, Path("kept.bmp")));
  EXPECT_EQ(test::ReadAll(Path("kept.bmp")), (Bytes{'k', 'e', 'p', 't'}));
}

// The XML text form wbxml2xml gives for text.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // A carriage return is the line break in the prepared book text, and a deck shows it as a br
      // element.
      case '\r': out += "<br/>"; break;
      // Bytes of multi-byte UTF-8 characters pass through unchanged, since none of them equals an
      // ASCII character handled above.
      default: out += c;
    }
  }
  return out;
}

// Page 2 of "mybook" with label NEXT gives <a href="mybook_002.wml">NEXT</a>. Pages over 999 use
// more digits, and the buffer holds the name for any positive int. The label is not escaped, so it
// must be plain text.
std::string LinkXml(const std::string& base, int page, const char* label) {
  char number[16];
  std::snprintf(number, sizeof number, "_%03i.wml", page);
  return "<a href=\"" + XmlEscaped(base) + number + "\">" + label + "</a>";
}

// Splits a text into decks, has wbxml2xml turn each one back into XML and compares the whole
// document with one built here from the same page text.
TEST_F(PeerDecoders, Wbxml2xmlReadsOurDecksAsWml11) {
  ASSERT_TRUE(test::RequireProgram("wbxml2xml"));
  std::string source;
  // Each paragraph has characters that XML must escape and mixes Chinese with English. The inner
  // loop adds 0 to 6 copies of a phrase, so the paragraph lengths differ.
  for (int i = 0; i < 25; ++i) {
    source += "第" + std::to_string(i) + "段：It's \"quoted\" & <marked> text, 中文和English混排。\n\n";
    for (int j = 0; j < i % 7; ++j) source += "长长的段落内容";
    source += "\n";
  }
  // The second name has a space and non-ASCII characters, which must come through in the link
  // targets.
  for (const char* base : {"mybook", "书 名"}) {
    SCOPED_TRACE(base);
    const std::string text = ApplyEbookLineLimit(JoinEbookLines(source), 8);
    std::vector<std::string> page_texts;
    std::vector<std::string> decks;
    for (std::size_t pos = 0; pos < text.size();) {
      // Line breaks at the start of a page are dropped, so they appear in neither the deck nor the
      // expected text.
      if (text[pos] == '\r') {
        ++pos;
        continue;
      }
      std::string deck;
      // Encodes as much of the remaining text as one deck takes and returns the number of bytes
      // used. Page numbers start at 1, hence the count of decks so far plus one. The loop moves on
      // only by this return value, so it must be above zero.
      std::size_t taken = EncodeEbookDeck(std::string_view(text).substr(pos), base, static_cast<int>(decks.size()) + 1, deck);
      page_texts.push_back(text.substr(pos, taken));
      decks.push_back(std::move(deck));
      pos += taken;
    }
    // Three decks are the fewest that include a first, a middle and a last page, which differ in
    // their links.
    ASSERT_GE(decks.size(), 3u);
    for (std::size_t i = 0; i < decks.size(); ++i) {
      const int page = static_cast<int>(i) + 1;
      SCOPED_TRACE(page);
      const std::string deck_file = Path("deck.wmlc");
      const std::string xml_file = Path("deck.xml");
      test::WriteAll(deck_file, decks[i]);
      // The same names serve each page, so the old output is removed; otherwise a run that wrote
      // nothing could be compared with the previous page.
      std::filesystem::remove(xml_file);
      // The options keep whitespace and ask for compact output without indenting, which an exact
      // string comparison needs.
      ASSERT_EQ(test::RunCommand("wbxml2xml -k -m 0 -o " + Quote(xml_file) + " " + Quote(deck_file) + " >/dev/null 2>&1"),
                0);
      Bytes xml = test::ReadAll(xml_file);
      std::string links;
      // The first page has only NEXT, the last only PREV, and those between have NEXT, a space and
      // PREV.
      if (i + 1 < decks.size()) links += LinkXml(base, page + 1, "NEXT");
      if (i + 1 < decks.size() && i > 0) links += " ";
      if (i > 0) links += LinkXml(base, page - 1, "PREV");
      const std::string expected =
          "<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
          "\"http://www.wapforum.org/DTD/wml_1_1.dtd\"><wml><card><p>" +
          XmlEscaped(page_texts[i]) + "<br/>" + links + "</p> P" + std::to_string(page) + "</card></wml>";
      EXPECT_EQ(std::string(xml.begin(), xml.end()), expected);
    }
  }
}

// Runs the command line tool itself: image conversion from GIF and PNG, a refused input, and then
// making a book and reading one page back.
TEST_F(PeerDecoders, ToolConvertsMakesAndReads) {
  // The build folder is PHONARIA_BINARY_DIR, or three levels above this test program.
  const char* binary_dir = std::getenv("PHONARIA_BINARY_DIR");
  std::filesystem::path build = binary_dir ? std::filesystem::path(binary_dir)
                                           : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../..";
  const std::string tool = (build / "tools/phonaria-tool/phonaria-tool").string();
  ASSERT_TRUE(test::RequireProgram(tool));

  // image to-bmp on a GIF and on a PNG, and a refusal that leaves the output alone.
  test::GifFrameSpec frame;
  frame.width = 3;
  frame.height = 1;
  frame.lzw = test::EncodeLzw(Bytes{1, 2, 3}, 2);
  // All four palette colours are the same, which does not matter here because the check below is
  // on the stored indexes.
  test::WriteAll(Path("a.gif"), test::BuildGif(3, 1, 2, Bytes(12, 9), {frame}));
  EXPECT_EQ(test::RunCommand(Quote(tool) + " image to-bmp " + Quote(Path("a.gif")) + " " + Quote(Path("a.bmp"))), 0);
  Bytes bmp = test::ReadAll(Path("a.bmp"));
  // The 2-bit GIF becomes a 4-bit BMP: 54 header bytes, 16 palette entries of 4 bytes, and one row
  // of three half-byte pixels padded to 4 bytes.
  ASSERT_EQ(bmp.size(), 54u + 64 + 4);
  // Two pixels per byte, the left one in the high half: 1 and 2 give 0x12, 3 gives 0x30.
  EXPECT_EQ(Bytes(bmp.end() - 4, bmp.end()), (Bytes{0x12, 0x30, 0, 0}));

  test::PngShape shape;
  shape.width = shape.height = 4;
  shape.palette_entries = 5;
  shape.pixels.assign(16, 4);
  Bytes png = test::BuildPng(shape);
  test::WriteAll(Path("b.png"), png);
  EXPECT_EQ(test::RunCommand(Quote(tool) + " image to-bmp " + Quote(Path("b.png")) + " " + Quote(Path("b.png"))), 0);
  // Converted in place: an 8-bit BMP of 4 × 4 pixels of colour 4, the PNG's five colours (stored
  // blue, green, red) at the start of its 256-entry palette.
  Bytes converted = test::ReadAll(Path("b.png"));
  ASSERT_EQ(converted.size(), 54u + 1024 + 16) << "converted in place";
  EXPECT_EQ(Bytes(converted.begin(), converted.begin() + 2), (Bytes{'B', 'M'}));
  EXPECT_EQ(test::Le16At(converted, 28), 8);
  // Palette entry 4 starts 4 × 4 = 16 bytes into the table. BuildPng made it red 28, green 251,
  // blue 13, and entry 5, past the PNG's colours, is zero.
  EXPECT_EQ(Bytes(converted.begin() + 54 + 16, converted.begin() + 54 + 24), (Bytes{13, 251, 28, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(converted.end() - 16, converted.end()), Bytes(16, 4));
  test::WriteAll(Path("c.txt"), std::string_view("not a picture"));
  // Input that is neither format must give a non-zero exit code and create no output file.
  EXPECT_NE(test::RunCommand(Quote(tool) + " image to-bmp " + Quote(Path("c.txt")) + " " + Quote(Path("c.bmp")) +
                             " 2>/dev/null"),
            0);
  EXPECT_FALSE(std::filesystem::exists(Path("c.bmp")));

  // ebook make then ebook read of page 2.
  std::string text;
  for (int i = 0; i < 300; ++i) text += "一二三四五六七八九十\n";
  test::WriteAll(Path("book.txt"), text);
  std::string listing;
  // No output name is given: the decks are named after the input file and placed beside it.
  ASSERT_EQ(test::RunCommand(Quote(tool) + " ebook make " + Quote(Path("book.txt")) + " --line-limit 8", &listing), 0);
  EXPECT_NE(listing.find("book_001.wmlc"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(Path("book_003.wmlc")));
  std::string html;
  // Page 2 has neighbours on both sides, so its heading shows both links.
  ASSERT_EQ(test::RunCommand(Quote(tool) + " ebook read " + Quote(Path("book_002.wmlc")), &html), 0);
  EXPECT_TRUE(html.starts_with("book_002.wmlc&nbsp;<a href=\"/ebook/open=book_003.wml\">NEXT</a>&nbsp;"
                              "<a href=\"/ebook/open=book_001.wml\">PREV</a>&nbsp;<br><br>"))
      << html;
  EXPECT_NE(html.find("<br><br>"), std::string::npos);
  // The limit of 8 characters breaks each ten-character line after the eighth.
  EXPECT_NE(html.find("一二三四五六七八<br>九十"), std::string::npos);
  // The plain text source is not a deck, so reading it must fail.
  EXPECT_NE(test::RunCommand(Quote(tool) + " ebook read " + Quote(Path("book.txt")) + " 2>/dev/null"), 0);
}

}  // namespace
}  // namespace phonaria
