/*
 * Checks the BMP files and in-memory bitmap headers that IndexedImage produces. Picture builds an
 * image with a known palette, tests set pixels by hand where their values matter, and the encoded
 * bytes are compared at fixed offsets. The same pixels have two layouts: EncodeBmp stores rows
 * bottom-up, while BitmapInfo describes them as held in memory, top row first and with at least 8
 * bits each. Create has to succeed before encoding, since a refused image stays empty and encodes
 * to nothing.
 */
#include "formats/bmp_writer.h"

#include <gtest/gtest.h>

#include "formats/indexed_image.h"
#include "tests/formats-media/media_test_support.h"

namespace phonaria {
namespace {

using test::Bytes;
using test::Le16At;
using test::Le32At;

// Entry i becomes i, i + 1, i + 2, 0, cut to 8 bits, so entry 255 of an 8-bit image is 255, 0, 1,
// 0. The differing bytes make a swapped channel or a shifted entry show up.
IndexedImage Picture(int width, int height, int bits) {
  IndexedImage image;
  EXPECT_TRUE(image.Create(width, height, bits));
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    image.palette[i] = PaletteEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i + 1),
                                    static_cast<std::uint8_t>(i + 2), 0};
  }
  return image;
}

TEST(BmpWriter, DepthPaletteAndRowSizeFollowTheImageDepth) {
  struct Case {
    int width, height, bits;
    int depth;
    std::uint32_t palette_entries, row_bytes;
  };
  // Depths go up to the next of 1, 4, 8 and 24, and rows up to a multiple of 4 bytes. 9 pixels at
  // 4 bits take 36 bits, so 5 bytes, stored as 8.
  const Case cases[] = {
      {101, 3, 1, 1, 2, 16},  // 13 data bytes and 3 padding bytes per row
      {5, 2, 2, 4, 16, 4},    // a 4-colour picture becomes a 16-colour BMP
      {9, 2, 4, 4, 16, 8},
      {3, 2, 5, 8, 256, 4},
      {4, 1, 8, 8, 256, 4},
      {3, 2, 24, 24, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    IndexedImage image = Picture(c.width, c.height, c.bits);
    Bytes bmp = image.EncodeBmp();
    // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry: at 62 for two colours, at 1078 for 256.
    const std::uint32_t offset = 54 + 4 * c.palette_entries;
    ASSERT_EQ(bmp.size(), offset + c.row_bytes * c.height);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32At(bmp, 2), bmp.size());
    EXPECT_EQ(Le32At(bmp, 6), 0u);
    EXPECT_EQ(Le32At(bmp, 10), offset);
    EXPECT_EQ(Le32At(bmp, 14), 40u);
    EXPECT_EQ(Le32At(bmp, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(Le32At(bmp, 22), static_cast<std::uint32_t>(c.height)) << "positive: rows bottom-up";
    EXPECT_EQ(Le16At(bmp, 26), 1);
    EXPECT_EQ(Le16At(bmp, 28), c.depth);
    EXPECT_EQ(Le32At(bmp, 30), 0u);
    EXPECT_EQ(Le32At(bmp, 34), c.row_bytes * c.height);
    EXPECT_EQ(Le32At(bmp, 38), 11811u);
    EXPECT_EQ(Le32At(bmp, 42), 11811u);
    EXPECT_EQ(Le32At(bmp, 46), 0u);
    EXPECT_EQ(Le32At(bmp, 50), 0u);
    // The image's own entries first, then zero entries up to the BMP's palette size.
    const std::uint32_t own = c.bits == 24 ? 0 : 1u << c.bits;
    for (std::uint32_t i = 0; i < c.palette_entries; ++i) {
      Bytes expected = i < own ? Bytes{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i + 1),
                                       static_cast<std::uint8_t>(i + 2), 0}
                               : Bytes{0, 0, 0, 0};
      EXPECT_EQ(Bytes(bmp.begin() + 54 + 4 * i, bmp.begin() + 58 + 4 * i), expected) << "entry " << i;
    }
  }
}

TEST(BmpWriter, PacksPixelsFromTheHighBitAndStoresRowsBottomUp) {
  // 1 bit, 10 wide: values cut to one bit, the last byte filled with zero bits.
  IndexedImage one = Picture(10, 2, 1);
  const Bytes top = {1, 0, 1, 1, 0, 0, 0, 1, 1, 3};  // 3 is cut to 1
  std::copy(top.begin(), top.end(), one.pixels.begin());
  // At this depth memory holds one byte per pixel with rows Stride() apart, so this is pixel 9 of
  // row 1. In the file it is bit 6 of the row's second byte, 0x40.
  one.pixels[one.Stride() + 9] = 1;  // bottom row: only its last pixel set
  Bytes bmp = one.EncodeBmp();
  const std::size_t data = 54 + 8;
  EXPECT_EQ(Bytes(bmp.begin() + data, bmp.begin() + data + 4), (Bytes{0x00, 0x40, 0, 0})) << "bottom row first";
  // The first eight pixels, 10110001, pack to 0xB1; the last two, 1 and the cut 3, give 11 and six
  // zero bits, 0xC0.
  EXPECT_EQ(Bytes(bmp.begin() + data + 4, bmp.end()), (Bytes{0xB1, 0xC0, 0, 0}));

  // 2 bits become 4-bit nibbles, high nibble first.
  IndexedImage four = Picture(3, 1, 2);
  four.pixels = {3, 1, 2, 0};
  Bytes bmp4 = four.EncodeBmp();
  EXPECT_EQ(Bytes(bmp4.begin() + 54 + 64, bmp4.end()), (Bytes{0x31, 0x20, 0, 0}));

  // 8 and 24 bits: row bytes as stored, padding zeroed even when the stored padding is not.
  IndexedImage eight = Picture(3, 2, 8);
  eight.pixels = {1, 2, 3, 0xAA, 4, 5, 6, 0xAA};
  Bytes bmp8 = eight.EncodeBmp();
  EXPECT_EQ(Bytes(bmp8.begin() + 54 + 1024, bmp8.end()), (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
}

TEST(BmpWriter, BitmapInfoDescribesTopDownRowsAndThePalette) {
  IndexedImage image = Picture(7, 5, 2);
  // There is no 14-byte file header here, so fields sit 14 bytes earlier than in EncodeBmp: the
  // height at 8 instead of 22, the depth at 14 instead of 28.
  Bytes info = image.BitmapInfo();
  ASSERT_EQ(info.size(), 40u + 4 * 4);
  EXPECT_EQ(static_cast<std::int32_t>(Le32At(info, 8)), -5);
  EXPECT_EQ(Le16At(info, 14), 8) << "at least 8 bits per pixel in memory";
  EXPECT_EQ(Le32At(info, 24), 11811u);
  EXPECT_EQ(Bytes(info.begin() + 44, info.begin() + 48), (Bytes{1, 2, 3, 0}));
  EXPECT_EQ(Picture(2, 2, 24).BitmapInfo().size(), 40u);
}

TEST(BmpWriter, CreateRefusesUnusableSizes) {
  IndexedImage image;
  EXPECT_FALSE(image.Create(0, 5, 8));
  EXPECT_FALSE(image.Create(5, 0, 8));
  EXPECT_FALSE(image.Create(65536, 1, 8));
  EXPECT_FALSE(image.Create(5, 5, 9));
  EXPECT_FALSE(image.Create(5, 5, 0));
  EXPECT_TRUE(image.pixels.empty());
  EXPECT_TRUE(image.EncodeBmp().empty());
}

TEST(BmpWriter, SaveReportsFilesThatCannotBeWritten) {
  auto folder = test::MakeTempFolder("bmp");
  IndexedImage image = Picture(4, 4, 4);
  image.pixels[0] = 0x0F;
  EXPECT_TRUE(image.SaveAsBmp(folder / "a.bmp"));
  // 4 × 4 pixels of 4 bits: 16 palette entries and rows of 4 bytes, the top row stored last.
  const Bytes saved = test::ReadAll(folder / "a.bmp");
  ASSERT_EQ(saved.size(), 54u + 64 + 16);
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 2), (Bytes{'B', 'M'}));
  EXPECT_EQ(Le16At(saved, 28), 4);
  EXPECT_EQ(Bytes(saved.begin() + 54 + 60, saved.begin() + 54 + 64), (Bytes{15, 16, 17, 0}));
  EXPECT_EQ(Bytes(saved.end() - 4, saved.end()), (Bytes{0xF0, 0, 0, 0}));
  EXPECT_EQ(Bytes(saved.begin() + 54 + 64, saved.end() - 4), Bytes(12, 0));
  EXPECT_FALSE(image.SaveAsBmp(folder / "no-such-folder" / "a.bmp"));
  // Opening this Linux device works but writing to it fails for lack of space, so the error shows
  // only at the write or flush. Systems without the device skip the check.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(image.SaveAsBmp("/dev/full")) << "disk full";
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace phonaria
