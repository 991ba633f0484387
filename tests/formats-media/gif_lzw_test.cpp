#include "formats/gif_lzw.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/formats-media/media_test_support.h"

namespace phonaria {
namespace {

using test::Bytes;

// Decodes into a buffer of exactly width × height bytes (stride = width) pre-filled with 0xEE.
struct Decoded {
  std::size_t bits = 0;
  Bytes pixels;
};
Decoded Decode(const Bytes& data, int min_code_size, int width, int height, bool interlaced = false) {
  Decoded out;
  out.pixels.assign(static_cast<std::size_t>(width) * height, 0xEE);
  out.bits = DecodeGifLzw(data, out.pixels, min_code_size, static_cast<std::size_t>(width), width, height, interlaced);
  return out;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(GifLzw, HandPackedStreamsDecodeToTheirBytes) {
  // 9-bit codes with minimum size 8: clear 256, end 257, first free entry 258.
  struct Case {
    const char* name;
    std::vector<int> codes;
    std::string expected;
  };
  const Case cases[] = {
      // "ababab": a, b, then entry 258 ("ab") twice.
      {"ababab", {256, 'a', 'b', 258, 258, 257}, "ababab"},
      // After "ab" (258) the code 260 is the one being defined: "ab" + "a".
      {"abababa: code equal to next after a two-byte code", {256, 'a', 'b', 258, 260, 257}, "abababa"},
      // The code right after the first one is the entry being defined: "a" + "a".
      {"aaa: code equal to next after a literal", {256, 'a', 258, 257}, "aaa"},
      // A clear in the middle restarts the table and the code width.
      {"clear mid-stream", {256, 'x', 'y', 256, 'z', 258, 257}, "xyzzz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = test::PackCodesGrowing(c.codes, 8);
    Decoded d = Decode(data, 8, static_cast<int>(c.expected.size()), 1);
    EXPECT_NE(d.bits, 0u);
    EXPECT_EQ(d.pixels, Text(c.expected));
  }
}

TEST(GifLzw, BadCodesFailCleanly) {
  struct Case {
    const char* name;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"code above the next free entry", {256, 'a', 300, 257}},
      {"back-reference right after a clear", {256, 258, 257}},
      {"back-reference as the very first code", {258, 'a', 257}},
      {"back-reference right after a mid-stream clear", {256, 'a', 'b', 256, 258, 257}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = Decode(test::PackCodesGrowing(c.codes, 8), 8, 8, 1);
    EXPECT_EQ(d.bits, 0u);
  }
}

TEST(GifLzw, RefusesUnusableParameters) {
  Bytes data = test::EncodeLzw(Bytes{1, 2, 3, 1}, 2);
  Bytes pixels(16, 0);
  EXPECT_EQ(DecodeGifLzw(data, pixels, 0, 4, 4, 1, false), 0u) << "minimum code size 0";
  EXPECT_EQ(DecodeGifLzw(data, pixels, 12, 4, 4, 1, false), 0u) << "minimum code size 12 leaves no room";
  EXPECT_EQ(DecodeGifLzw(data, pixels, 2, 4, 0, 1, false), 0u) << "width 0";
  EXPECT_EQ(DecodeGifLzw(data, pixels, 2, 4, 4, 0, false), 0u) << "height 0";
  EXPECT_EQ(DecodeGifLzw(data, std::span(pixels).first(3), 2, 4, 4, 1, false), 0u) << "buffer too small";
  EXPECT_EQ(DecodeGifLzw({}, pixels, 2, 4, 4, 1, false), 0u) << "no data";
  EXPECT_NE(DecodeGifLzw(data, pixels, 2, 4, 4, 1, false), 0u);
}

TEST(GifLzw, TruncatedStreamKeepsWhatItDecoded) {
  Bytes pixels = {1, 2, 3, 0, 1, 2, 3, 0};
  Bytes data = test::EncodeLzw(pixels, 2);
  data.resize(2);  // clear + a few 3-bit codes
  Decoded d = Decode(data, 2, 8, 1);
  ASSERT_NE(d.bits, 0u);
  EXPECT_EQ(d.pixels[0], 1);
  EXPECT_EQ(d.pixels[7], 0xEE) << "pixels the stream never reached keep their value";
}

TEST(GifLzw, FullTableWithAndWithoutClearDecodes) {
  // Random bytes fill the 4096-entry table many times over. Encoders commonly add the
  // last entry (4095) and only then clear; others never clear and stop adding entries.
  std::mt19937 random(7);
  Bytes pixels(60000);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(random() % 256);
  for (auto mode : {test::TableFull::kClear, test::TableFull::kKeepGoing}) {
    SCOPED_TRACE(mode == test::TableFull::kClear ? "clear when full" : "keep going when full");
    Decoded d = Decode(test::EncodeLzw(pixels, 8, mode), 8, 300, 200);
    ASSERT_NE(d.bits, 0u);
    EXPECT_EQ(d.pixels, pixels);
  }
}

TEST(GifLzw, RoundTripsAcrossCodeSizes) {
  std::mt19937 random(3);
  for (int min = 2; min <= 8; ++min) {
    SCOPED_TRACE(min);
    Bytes pixels(5000);
    // Runs make long strings; the value range fits the code size.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = (random() % 4 == 0 || i == 0) ? static_cast<std::uint8_t>(random() % (1u << min)) : pixels[i - 1];
    }
    Decoded d = Decode(test::EncodeLzw(pixels, min), min, 100, 50);
    ASSERT_NE(d.bits, 0u);
    EXPECT_EQ(d.pixels, pixels);
  }
}

TEST(GifLzw, PlacesRowsWithStrideAndInterlace) {
  // Height 3 interlaced: the rows arrive as 0, 2, 1.
  {
    Bytes data = test::EncodeLzw(Bytes{1, 1, 2, 2, 3, 3}, 2);
    Decoded d = Decode(data, 2, 2, 3, true);
    ASSERT_NE(d.bits, 0u);
    EXPECT_EQ(d.pixels, (Bytes{1, 1, 3, 3, 2, 2}));
  }
  // Height 10: passes 0 8 | 4 | 2 6 | 1 3 5 7 9, rows land at r × stride, padding untouched.
  {
    const int width = 3;
    const int height = 10;
    const std::size_t stride = 4;
    Bytes rows;
    for (int r = 0; r < height; ++r) rows.insert(rows.end(), width, static_cast<std::uint8_t>(r));
    Bytes data = test::EncodeLzw(test::InterlaceRows(rows, width, height), 4);
    Bytes pixels(stride * height, 0xEE);
    ASSERT_NE(DecodeGifLzw(data, pixels, 4, stride, width, height, true), 0u);
    for (int r = 0; r < height; ++r) {
      for (int x = 0; x < width; ++x) EXPECT_EQ(pixels[r * stride + x], r) << "row " << r;
      EXPECT_EQ(pixels[r * stride + 3], 0xEE) << "padding of row " << r;
    }
  }
}

TEST(GifLzw, MaxPixelsBoundsWhatDataCanFill) {
  EXPECT_EQ(MaxGifLzwPixels(0, 8), 0u);
  EXPECT_EQ(MaxGifLzwPixels(100, 0), 0u);
  // A stream that fills 60000 pixels must be allowed by the bound for its own length.
  std::mt19937 random(1);
  Bytes flat(60000, 5);
  EXPECT_GE(MaxGifLzwPixels(test::EncodeLzw(flat, 8).size(), 8), flat.size());
  // 10 bytes cannot make a 65535 × 65535 picture.
  EXPECT_LT(MaxGifLzwPixels(10, 2), 65535ull * 65535ull);
}

}  // namespace
}  // namespace phonaria
