/*
 * Checks that GifAnimation turns GIF bytes into indexed frames, using files put together in memory
 * by the shared test builders. Frame encodes colour indexes as LZW data, BuildGif wraps such
 * frames in a file, and LoadFromBytes returns how many frames it kept. The tests then compare
 * pixels, palettes and per-frame fields with hand-written values. Damaged input comes from
 * changing a frame description or cutting bytes off a finished file, and the last test goes
 * through Load and the disk.
 */
#include "formats/gif_reader.h"

#include <gtest/gtest.h>

#include "tests/formats-media/media_test_support.h"

namespace phonaria {
namespace {

using test::Bytes;
using test::GifFrameSpec;

// Red, green, blue and white as RGB triples. The 12 bytes make 2^2 entries, so calls that pass
// this table give 2 as the global bit count.
const Bytes kFourColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// Pixels are colour indexes in row order, one per byte, each below 2^min_code_size. The data is
// encoded here once, so changing the size or code size of the result later gives a frame whose
// header and data disagree.
GifFrameSpec Frame(int width, int height, const Bytes& pixels, int min_code_size = 2) {
  GifFrameSpec frame;
  frame.width = width;
  frame.height = height;
  frame.min_code_size = min_code_size;
  frame.lzw = test::EncodeLzw(pixels, min_code_size);
  return frame;
}

TEST(GifReader, ReadsFramesPalettesAndControls) {
  GifFrameSpec first = Frame(3, 2, Bytes{0, 1, 2, 3, 2, 1});
  first.graphic_control = true;
  first.control_packed = 0x09;  // disposal 2, transparent colour given
  first.transparent = 3;
  first.delay = 7;
  GifFrameSpec second = Frame(2, 1, Bytes{1, 0});
  second.left = 1;
  second.top = 1;
  second.local_palette_rgb = {10, 20, 30, 40, 50, 60};  // 2 colours, 1 bit
  Bytes file = test::BuildGif(3, 2, 2, kFourColours, {first, second});

  GifAnimation gif;
  ASSERT_EQ(gif.LoadFromBytes(file), 2);
  EXPECT_EQ(gif.screen_width(), 3);
  EXPECT_EQ(gif.screen_height(), 2);
  const IndexedImage& a = gif.frames()[0];
  EXPECT_EQ(a.bits, 2);
  EXPECT_EQ(a.Stride(), 4u);
  // Each row is padded with zeros to the 4-byte stride: three pixels and one zero, so the second
  // row starts at index 4.
  EXPECT_EQ(a.pixels, (Bytes{0, 1, 2, 0, 3, 2, 1, 0}));
  ASSERT_EQ(a.palette.size(), 4u);
  EXPECT_EQ(a.palette[0], (PaletteEntry{0, 0, 255, 0})) << "stored blue, green, red";
  EXPECT_EQ(a.palette[3], (PaletteEntry{255, 255, 255, 0}));
  EXPECT_EQ(a.transparent_index, 3);
  // The file counts in hundredths of a second and the frame in milliseconds, so 7 becomes 70.
  EXPECT_EQ(a.delay, 70);
  EXPECT_EQ(a.disposal, 1);

  const IndexedImage& b = gif.frames()[1];
  // The local table of two colours replaces the global one for this frame, which makes it a 1-bit
  // image.
  EXPECT_EQ(b.bits, 1);
  EXPECT_EQ(b.left, 1);
  EXPECT_EQ(b.top, 1);
  EXPECT_EQ(b.palette, (std::vector<PaletteEntry>{{30, 20, 10, 0}, {60, 50, 40, 0}}));
  EXPECT_EQ(b.transparent_index, -1) << "the graphic control applies to one frame only";
  EXPECT_EQ(b.delay, 0);
}

TEST(GifReader, WithoutGlobalTableThePaletteIsAGreyRamp) {
  // With no global colours BuildGif leaves the table flag clear. Screen depth and code size are
  // both 3 bits here, hence a ramp of 8 entries.
  Bytes file = test::BuildGif(2, 1, 3, {}, {Frame(2, 1, Bytes{5, 7}, 3)});
  GifAnimation gif;
  ASSERT_EQ(gif.LoadFromBytes(file), 1);
  const auto& palette = gif.frames()[0].palette;
  ASSERT_EQ(palette.size(), 8u);
  EXPECT_EQ(palette[5], (PaletteEntry{5, 5, 5, 0}));
}

TEST(GifReader, SkipsOtherExtensionsAndStrayBytes) {
  Bytes file = test::BuildGif(2, 1, 2, kFourColours, {});
  file.pop_back();  // no trailer yet
  // A comment extension of two sub-blocks, then a stray byte, then the frame.
  file.insert(file.end(), {0x21, 0xFE, 2, 'h', 'i', 1, '!', 0, 0x00});
  Bytes frame = test::BuildGif(2, 1, 2, kFourColours, {Frame(2, 1, Bytes{3, 1})});
  // Skips the 13 bytes of signature and screen descriptor and the 12 palette bytes, so the
  // appended part starts at the image separator and brings its own trailer.
  file.insert(file.end(), frame.begin() + 13 + 12, frame.end());
  GifAnimation gif;
  ASSERT_EQ(gif.LoadFromBytes(file), 1);
  EXPECT_EQ(gif.frames()[0].pixels[0], 3);
  EXPECT_EQ(gif.frames()[0].pixels[1], 1);
}

TEST(GifReader, DamagedFilesKeepTheFramesBeforeTheDamage) {
  const GifFrameSpec good = Frame(2, 2, Bytes{1, 2, 3, 0});
  GifFrameSpec bad_codes = good;
  bad_codes.lzw = test::PackCodesGrowing({4, 7, 5}, 2);  // code 7 lies above the next free entry
  GifFrameSpec zero_width = good;
  zero_width.width = 0;
  GifFrameSpec huge = good;  // 65535 × 65535 pixels cannot come from a few bytes
  huge.width = huge.height = 65535;
  GifFrameSpec bad_min = good;
  bad_min.min_code_size = 12;

  struct Case {
    const char* name;
    Bytes file;
    // The number of frames kept. Reading ends at the damage: good, bad, good gives 1, not 2.
    int frames;
  };
  // The 6 signature bytes and only 3 of the 7 screen descriptor bytes.
  Bytes truncated_screen = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1};
  Bytes not_gif = test::BuildGif(2, 2, 2, kFourColours, {good});
  not_gif[1] = 'X';
  Bytes truncated_palette = test::BuildGif(2, 2, 2, kFourColours, {good});
  // Leaves 5 of the 12 palette bytes.
  truncated_palette.resize(13 + 5);
  Bytes cut_in_data = test::BuildGif(2, 2, 2, kFourColours, {good, good});
  // The four pixels encode to 20 bits, or 3 bytes. Six bytes off the end are therefore the length
  // byte, the data, the block terminator and the trailer, so the file ends just after the second
  // frame's code size.
  cut_in_data.resize(cut_in_data.size() - 6);
  const Case cases[] = {
      {"not starting with GI", not_gif, 0},
      {"truncated in the screen descriptor", truncated_screen, 0},
      {"truncated in the global palette", truncated_palette, 0},
      {"no trailer", test::BuildGif(2, 2, 2, kFourColours, {good, good}, false), 2},
      {"second frame with a bad code", test::BuildGif(2, 2, 2, kFourColours, {good, bad_codes, good}), 1},
      {"first frame with a bad code", test::BuildGif(2, 2, 2, kFourColours, {bad_codes, good}), 0},
      {"frame of width 0", test::BuildGif(2, 2, 2, kFourColours, {good, zero_width}), 1},
      {"frame larger than its data can fill", test::BuildGif(2, 2, 2, kFourColours, {huge}), 0},
      {"minimum code size 12", test::BuildGif(2, 2, 2, kFourColours, {good, bad_min}), 1},
      {"cut before the second frame's data", cut_in_data, 1},
      {"empty file", Bytes{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifAnimation gif;
    EXPECT_EQ(gif.LoadFromBytes(c.file), c.frames);
    EXPECT_EQ(gif.frames().size(), static_cast<std::size_t>(c.frames));
    if (c.frames > 0) {
      // Two pixels per row, padded to a stride of 4.
      EXPECT_EQ(gif.frames()[0].pixels, (Bytes{1, 2, 0, 0, 3, 0, 0, 0}));
    }
  }
}

TEST(GifReader, LoadReadsTheFileAndFailsOnAMissingOne) {
  auto folder = test::MakeTempFolder("gif");
  test::WriteAll(folder / "a.gif", test::BuildGif(2, 2, 2, kFourColours, {Frame(2, 2, Bytes{1, 2, 3, 0})}));
  GifAnimation gif;
  EXPECT_EQ(gif.Load(folder / "a.gif"), 1);
  // The same object is reused, so a failed load must also drop the frame left by the load before
  // it.
  EXPECT_EQ(gif.Load(folder / "missing.gif"), 0);
  EXPECT_TRUE(gif.frames().empty());
  EXPECT_EQ(gif.Load(folder), 0) << "a folder is not a file";
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace phonaria
