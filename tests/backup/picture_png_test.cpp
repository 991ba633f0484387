// The pictures area's codecs: BMP files of every depth the phone keeps read back as written
// and written as PNG that libpng reads with the same colours; damaged BMP files refused.
#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "formats/bmp_reader.h"
#include "formats/png_writer.h"

namespace phonaria {
namespace {

// A width of 7 leaves rows that do not fill their last byte at 1 and 4 bits and that need padding
// in a BMP at 8 and 24 bits.
IndexedImage Sample(int bits) {
  IndexedImage image;
  EXPECT_TRUE(image.Create(7, 3, bits));
  // With a palette the modulo keeps each index inside it: at 4 bits, x = 6 and y = 2 give 36 % 16
  // = 4. At 24 bits the bytes are colour channels, three to a pixel.
  const int colours = bits == 24 ? 256 : 1 << bits;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width * (bits == 24 ? 3 : 1); ++x)
      image.pixels[static_cast<std::size_t>(y) * image.Stride() + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>((x * 5 + y * 3) % colours);
  for (std::size_t i = 0; i < image.palette.size(); ++i)
    image.palette[i] = {static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i), 0};
  return image;
}

// Red, green, blue of pixel (x, y).
std::array<int, 3> Colour(const IndexedImage& image, int x, int y) {
  const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.Stride();
  // True-colour pixels lie as blue, green, red, so the channels are turned round here; with a
  // palette each pixel is one byte, whatever the depth.
  if (image.bits == 24) return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
  const PaletteEntry& entry = image.palette[row[x]];
  return {entry.red, entry.green, entry.blue};
}

class Depths : public ::testing::TestWithParam<int> {};

TEST_P(Depths, ABmpReadsBackAndItsPngHoldsTheSameColours) {
  const IndexedImage written = Sample(GetParam());
  const std::optional<IndexedImage> read = DecodeBmp(written.EncodeBmp());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 7);
  EXPECT_EQ(read->height, 3);
  const std::vector<std::uint8_t> png = EncodePng(*read);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  // Must follow the begin call, which fills in the file's own format, and come before
  // PNG_IMAGE_SIZE, which depends on it: 7 × 3 × 3 = 63 bytes here.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(image.width, 7u);
  ASSERT_EQ(image.height, 3u);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) {
      // Rows are packed without padding, as the stride of 0 asked: pixel (6, 2) starts at (2 * 7 +
      // 6) * 3 = 60.
      const std::uint8_t* got = rgb.data() + (static_cast<std::size_t>(y) * 7 + static_cast<std::size_t>(x)) * 3;
      EXPECT_EQ(Colour(*read, x, y), Colour(written, x, y)) << x << "," << y;
      EXPECT_EQ((std::array<int, 3>{got[0], got[1], got[2]}), Colour(written, x, y)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PhoneDepths, Depths, ::testing::Values(1, 4, 8, 24));

TEST(DecodeBmp, RefusesWhatItCannotReadWhole) {
  const std::vector<std::uint8_t> good = Sample(8).EncodeBmp();
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  };
  // Each case spoils one thing. Rows of 7 pixels are padded to 8 bytes, so cutting 4 loses real
  // pixels and not just padding.
  const Case cases[] = {
      {"rows cut short", [](auto& b) { b.resize(b.size() - 4); }},
      {"run-length compressed", [](auto& b) { b[30] = 1; }},
      {"no width", [](auto& b) { b[18] = b[19] = b[20] = b[21] = 0; }},
      {"16 bits", [](auto& b) { b[28] = 16; }},
      {"pixels said to lie past the end", [](auto& b) { b[13] = 0x7f; }},
      {"not a BMP", [](auto& b) { b[0] = 'X'; }},
  };
  // Without this, a decoder that refused everything would pass the cases below.
  ASSERT_TRUE(DecodeBmp(good));
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    c.spoil(bytes);
    EXPECT_FALSE(DecodeBmp(bytes)) << c.what;
  }
}

}  // namespace
}  // namespace phonaria
