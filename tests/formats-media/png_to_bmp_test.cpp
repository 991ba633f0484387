/*
 * Feeds generated PNGs to the converter and checks the BMP bytes that come back. Palette makes a
 * repeatable indexed picture, the support header's BuildPng turns it into PNG bytes, and BmpPixel
 * reads single pixels out of the result for comparison with the source indices. Refused input must
 * give an empty optional in memory, and false with untouched files on disk. The damaged pictures
 * are made by patching bytes at fixed offsets of a good PNG, so they depend on the chunk layout
 * that BuildPng writes.
 */
#include "formats/png_to_bmp.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

#include "tests/formats-media/media_test_support.h"

namespace phonaria {
namespace {

using test::Bytes;
using test::Le16At;
using test::Le32At;

// The seed comes from the size and depth, and mt19937 gives the same sequence on every platform,
// so a failing case can be repeated. The modulo keeps every index below entries, which must not be
// zero and should fit the depth.
test::PngShape Palette(int width, int height, int depth, int entries, bool interlaced = false) {
  test::PngShape shape;
  shape.width = width;
  shape.height = height;
  shape.bit_depth = depth;
  shape.palette_entries = entries;
  shape.interlaced = interlaced;
  std::mt19937 random(static_cast<unsigned>(width * 31 + height * 7 + depth));
  shape.pixels.resize(static_cast<std::size_t>(width) * height);
  for (auto& p : shape.pixels) p = static_cast<std::uint8_t>(random() % entries);
  return shape;
}

// The value of pixel (x, y) in a bottom-up BMP with packed rows of `row_bytes` each.
int BmpPixel(const Bytes& bmp, std::size_t row_bytes, int x, int y) {
  // Offsets 10, 22 and 28 of a BMP hold the start of the pixel data, the height and the bits per
  // pixel.
  const std::uint32_t offset = Le32At(bmp, 10);
  const int height = static_cast<int>(Le32At(bmp, 22));
  const int depth = Le16At(bmp, 28);
  // The last picture row is stored first: with height 5 and rows of 20 bytes, y = 0 starts 80
  // bytes into the pixel data and y = 4 at its beginning.
  const std::size_t row = offset + row_bytes * static_cast<std::size_t>(height - 1 - y);
  const std::size_t bit = static_cast<std::size_t>(x) * depth;
  const int byte = bmp.at(row + bit / 8);
  // The leftmost pixel sits in the highest bits of a byte. At depth 4, x = 1 starts at bit 4, so
  // the shift is 8 - 4 - 4 = 0 and the low half is taken.
  return (byte >> (8 - depth - static_cast<int>(bit % 8))) & ((1 << depth) - 1);
}

TEST(PngToBmp, PalettePicturesKeepSizeDepthPaletteAndPixels) {
  struct Case {
    int width, height, depth, entries;
    bool interlaced;
    std::uint32_t row_bytes;  // the pixel bits of a row, padded to a multiple of 4 bytes
  };
  // Widths are chosen so that rows need padding or end inside a byte: 33 pixels of 4 bits are 132
  // bits, hence 17 bytes, padded to 20.
  const Case cases[] = {
      {20, 6, 8, 20, false, 20},  // 256 palette entries, those from 20 on zero
      {33, 5, 4, 16, false, 20},  // 17 bytes of pixels
      {101, 3, 1, 2, false, 16},  // 13 bytes of pixels
      {13, 11, 8, 200, true, 16},
      {9, 9, 1, 2, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " depth " << c.depth
                                    << (c.interlaced ? " interlaced" : ""));
    test::PngShape shape = Palette(c.width, c.height, c.depth, c.entries, c.interlaced);
    auto bmp = PngBytesToBmp(test::BuildPng(shape));
    ASSERT_TRUE(bmp.has_value());
    const std::uint32_t entries = 1u << c.depth;
    const std::uint32_t image_bytes = c.row_bytes * static_cast<std::uint32_t>(c.height);
    // 54 is the 14-byte file header plus the 40-byte info header, and a palette entry takes 4
    // bytes. The 20x6 case gives 54 + 1024 + 120 = 1198.
    ASSERT_EQ(bmp->size(), 54 + 4 * entries + image_bytes);
    EXPECT_EQ(Le32At(*bmp, 2), bmp->size());
    EXPECT_EQ(Le32At(*bmp, 10), 54 + 4 * entries);
    EXPECT_EQ(Le32At(*bmp, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(Le32At(*bmp, 22), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(Le16At(*bmp, 28), c.depth);
    EXPECT_EQ(Le32At(*bmp, 34), image_bytes);
    EXPECT_EQ(Le32At(*bmp, 38), 0u);
    // The whole palette for the depth is checked, not just the entries the PNG supplied. BMP
    // stores blue, green, red and a zero byte, so entry 1 must read 4, 254, 7, 0; the casts wrap
    // larger products modulo 256.
    for (std::uint32_t i = 0; i < entries; ++i) {
      Bytes expected = {0, 0, 0, 0};
      if (i < static_cast<std::uint32_t>(c.entries)) {
        expected = {static_cast<std::uint8_t>(i * 3 + 1), static_cast<std::uint8_t>(255 - i),
                    static_cast<std::uint8_t>(i * 7), 0};
      }
      ASSERT_EQ(Bytes(bmp->begin() + 54 + 4 * i, bmp->begin() + 58 + 4 * i), expected) << "entry " << i;
    }
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(BmpPixel(*bmp, c.row_bytes, x, y), shape.pixels[static_cast<std::size_t>(y) * c.width + x])
            << x << "," << y;
      }
    }
  }
}

TEST(PngToBmp, A128BytePrefixIsSkipped) {
  Bytes png = test::BuildPng(Palette(7, 4, 4, 10));
  Bytes prefixed(128, 'x');
  prefixed.insert(prefixed.end(), png.begin(), png.end());
  auto bare = PngBytesToBmp(png);
  auto behind = PngBytesToBmp(prefixed);
  ASSERT_TRUE(bare && behind);
  // Equality of the whole output shows that nothing of the prefix, nor any offset by 128, reaches
  // the BMP.
  EXPECT_EQ(*bare, *behind);
  Bytes other_prefix(100, 'x');
  other_prefix.insert(other_prefix.end(), png.begin(), png.end());
  EXPECT_FALSE(PngBytesToBmp(other_prefix)) << "only a 128-byte prefix is looked behind";
}

TEST(PngToBmp, RefusesOtherPicturesAndDamage) {
  test::PngShape rgb;
  rgb.width = 4;
  rgb.height = 4;
  rgb.color_type = 2;
  test::PngShape grey = rgb;
  grey.color_type = 0;
  Bytes good = test::BuildPng(Palette(8, 8, 8, 40));
  // The end chunk takes the last 12 bytes, so this cut also removes 18 bytes of what stands before
  // it.
  Bytes truncated(good.begin(), good.end() - 30);
  Bytes bad_crc = good;
  bad_crc[45] ^= 0x55;  // inside the palette chunk's data
  // A palette header claiming 1000000 × 1000000 pixels with no data to fill them.
  Bytes huge = test::BuildPng(Palette(1, 1, 8, 2));
  // 0x000F4240 is 1000000. PNG numbers are big-endian, and the header chunk keeps the width at
  // offset 16 and the height at 20.
  const std::uint8_t side[4] = {0x00, 0x0F, 0x42, 0x40};
  std::copy(side, side + 4, huge.begin() + 16);
  std::copy(side, side + 4, huge.begin() + 20);
  // A chunk's check covers its type and data, here 4 + 13 bytes from offset 12, and is stored at
  // 29. It is renewed so that the patched header still passes its check and the size itself has to
  // cause the refusal.
  const uLong crc = crc32(0, huge.data() + 12, 17);
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));

  // A text chunk after the image data whose length field claims 600 MB.
  Bytes long_chunk(good.begin(), good.end() - 12);
  const Bytes text_header = {0x23, 0xAE, 0xB6, 0xE5, 't', 'E', 'X', 't', 'd', 'a', 't', 'e'};
  // The chunk goes in before the 12-byte end chunk, so the image data ahead of it is complete and
  // the false length is the first thing wrong.
  long_chunk.insert(long_chunk.end(), text_header.begin(), text_header.end());
  long_chunk.insert(long_chunk.end(), good.end() - 12, good.end());

  struct Case {
    const char* name;
    Bytes png;
  };
  const Case cases[] = {
      {"chunk longer than the file", long_chunk},
      {"true colour", test::BuildPng(rgb)},
      {"grey", test::BuildPng(grey)},
      {"palette of depth 2", test::BuildPng(Palette(5, 5, 2, 4))},
      {"truncated", truncated},
      {"bad chunk check", bad_crc},
      {"size its data cannot fill", huge},
      {"not a PNG", Bytes(300, 'z')},
      {"empty", Bytes{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(PngBytesToBmp(c.png).has_value());
  }
}

TEST(PngToBmp, ConvertLeavesTheOutputAloneUnlessItConverts) {
  auto folder = test::MakeTempFolder("png");
  const auto in = folder / "a.png";
  const auto out = folder / "a.bmp";
  const test::PngShape shape = Palette(6, 6, 8, 20);
  Bytes png = test::BuildPng(shape);

  // In place, as the pictures page converts a downloaded file: an 8-bit BMP, rows of 8 bytes.
  test::WriteAll(in, png);
  // With one path for both, the PNG has to be read completely before the file is overwritten.
  EXPECT_TRUE(ConvertPngToBmp(in, in));
  const Bytes bmp = test::ReadAll(in);
  // Width 6 at 8 bits is padded to 8 bytes a row, so the file has 54 + 1024 + 48 = 1126 bytes.
  ASSERT_EQ(bmp.size(), 54u + 1024 + 6 * 8);
  EXPECT_EQ(Bytes(bmp.begin(), bmp.begin() + 2), (Bytes{'B', 'M'}));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(BmpPixel(bmp, 8, x, y), shape.pixels[static_cast<std::size_t>(y) * 6 + x]);
  }

  // A refused picture leaves both files as they were.
  test::PngShape rgb;
  rgb.width = rgb.height = 2;
  rgb.color_type = 2;
  Bytes rgb_png = test::BuildPng(rgb);
  test::WriteAll(in, rgb_png);
  test::WriteAll(out, std::string_view("old"));
  EXPECT_FALSE(ConvertPngToBmp(in, out));
  EXPECT_EQ(test::ReadAll(in), rgb_png);
  EXPECT_EQ(test::ReadAll(out), (Bytes{'o', 'l', 'd'}));

  EXPECT_FALSE(ConvertPngToBmp(folder / "missing.png", out));
  EXPECT_EQ(test::ReadAll(out), (Bytes{'o', 'l', 'd'}));

  // A write that fails is a failed conversion.
  test::WriteAll(in, png);
  EXPECT_FALSE(ConvertPngToBmp(in, folder / "no-such-folder" / "a.bmp"));
  // On Linux this device can be opened, but writes to it fail for lack of space, so the failure
  // shows up later than with a missing folder. Systems without it skip the check.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(ConvertPngToBmp(in, "/dev/full"));
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace phonaria
