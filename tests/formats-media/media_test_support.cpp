/*
 * Builds GIF and PNG files in memory for the media tests and holds their small file and byte
 * helpers. For a GIF, pixels go through EncodeLzw, which chooses codes and their widths and has
 * PackCodes turn them into bytes; BuildGif then splits those bytes into sub-blocks between the
 * headers. PackCodesGrowing takes hand-written codes instead, so a test can also make invalid
 * streams. PNGs are written by libpng into a byte vector through a write callback.
 */
#include "tests/formats-media/media_test_support.h"

#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>

namespace phonaria::test {

// Needs a width for each code. Codes 4 and 1 at 3 bits each give 4 | 1 << 3 = 12, because a later
// code goes above the bits already waiting.
Bytes PackCodes(const std::vector<int>& codes, const std::vector<int>& widths) {
  Bytes out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // Fewer than 8 bits wait here, so a code of up to 12 bits always fits the 32-bit accumulator.
    acc |= static_cast<std::uint32_t>(codes[i]) << bits;
    bits += widths[i];
    while (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  // The last partial byte is filled up with zero bits.
  if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc));
  return out;
}

// Follows the decoder's table size without building a table, so the codes need not be valid. With
// minimum size 2, the clear code and the next three codes take 3 bits; the third of those brings
// the next free entry to 8, and the code after it takes 4 bits.
Bytes PackCodesGrowing(const std::vector<int>& codes, int min_code_size) {
  // The decoder adds one entry per code after the first code that follows a clear.
  std::vector<int> widths;
  int size = min_code_size + 1;
  int next = (1 << min_code_size) + 2;
  bool after_clear = true;
  for (int code : codes) {
    // The width is recorded before the table state changes, since a code only affects the width of
    // those after it.
    widths.push_back(size);
    if (code == (1 << min_code_size)) {
      size = min_code_size + 1;
      next = (1 << min_code_size) + 2;
      after_clear = true;
      continue;
    }
    // The first code after a clear has no previous string to extend, so it adds no entry.
    if (!after_clear && next < 4096) {
      ++next;
      // Widths stop at 12 bits, the GIF limit, even when the table is full.
      if (next >= (1 << size) && size < 12) ++size;
    }
    after_clear = false;
  }
  return PackCodes(codes, widths);
}

// Pixels must be below 2^min_code_size, as larger values would collide with the clear, end and
// table codes. Empty input gives just the clear and end codes.
Bytes EncodeLzw(const Bytes& pixels, int min_code_size, TableFull when_full) {
  const int clear = 1 << min_code_size;
  std::vector<int> codes;
  std::vector<int> widths;
  int size = min_code_size + 1;
  int next = clear + 2;
  // Maps a known string's code and the pixel that follows it to the code of the longer string.
  std::map<std::pair<int, int>, int> table;
  auto emit = [&](int code) {
    codes.push_back(code);
    widths.push_back(size);
  };
  emit(clear);
  if (!pixels.empty()) {
    int prefix = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      int k = pixels[i];
      auto found = table.find({prefix, k});
      // The longer string is already known, so keep extending it and emit nothing yet.
      if (found != table.end()) {
        prefix = found->second;
        continue;
      }
      emit(prefix);
      if (next < 4096) {
        // The decoder widens its codes once its table reaches 2^size entries.
        if (next == (1 << size) && size < 12) ++size;
        table[{prefix, k}] = next++;
      } else if (when_full == TableFull::kClear) {
        // Emitted before the width is reset, because the decoder still reads this code at the old
        // width.
        emit(clear);
        table.clear();
        size = min_code_size + 1;
        next = clear + 2;
      }
      // The pixel that did not fit starts the next string; after a clear it is the first one coded
      // with the fresh table.
      prefix = k;
    }
    emit(prefix);
  }
  // The decoder adds an entry for the last code too, which may widen the end code.
  if (next < 4096 && next == (1 << size) && size < 12 && codes.size() > 1) ++size;
  emit(clear + 1);
  return PackCodes(codes, widths);
}

namespace {

void PutLe16(Bytes& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A length must fit one byte, so 600 bytes become blocks of 255, 255 and 90. A zero length ends
// the list, and empty data gives that terminator alone.
void PutSubBlocks(Bytes& out, const Bytes& data) {
  for (std::size_t pos = 0; pos < data.size(); pos += 255) {
    std::size_t len = std::min<std::size_t>(255, data.size() - pos);
    out.push_back(static_cast<std::uint8_t>(len));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(pos + len));
  }
  out.push_back(0);
}

// The smallest bit count whose table holds the given bytes at 3 per colour: 6 bytes give 1, 12
// give 2.
int BitsFor(std::size_t palette_bytes) {
  int bits = 1;
  while ((std::size_t{3} << bits) < palette_bytes) ++bits;
  return bits;
}

}  // namespace

// Values are written as given, without checking that they agree, so tests can describe broken
// frames. The interlaced flag does not reorder anything: the caller passes rows through
// InterlaceRows before encoding.
Bytes BuildGif(int screen_width, int screen_height, int global_bits, const Bytes& global_rgb,
               const std::vector<GifFrameSpec>& frames, bool trailer) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(out, screen_width);
  PutLe16(out, screen_height);
  // The field holds the bit count minus one, so 4 colours (2 bits) are stored as 1.
  std::uint8_t packed = static_cast<std::uint8_t>((global_bits - 1) & 7);
  if (!global_rgb.empty()) packed |= 0x80;
  out.push_back(packed);
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), global_rgb.begin(), global_rgb.end());
  for (const GifFrameSpec& frame : frames) {
    if (frame.graphic_control) {
      // The graphic control comes before the image it applies to: block size 4, flags, delay,
      // transparent index, terminator.
      out.insert(out.end(), {0x21, 0xF9, 0x04, frame.control_packed});
      PutLe16(out, frame.delay);
      out.push_back(frame.transparent);
      out.push_back(0);
    }
    out.push_back(0x2C);
    PutLe16(out, frame.left);
    PutLe16(out, frame.top);
    PutLe16(out, frame.width);
    PutLe16(out, frame.height);
    std::uint8_t image_packed = frame.interlaced ? 0x40 : 0;
    if (!frame.local_palette_rgb.empty()) {
      int bits = frame.local_bits ? frame.local_bits : BitsFor(frame.local_palette_rgb.size());
      image_packed |= static_cast<std::uint8_t>(0x80 | (bits - 1));
    }
    out.push_back(image_packed);
    out.insert(out.end(), frame.local_palette_rgb.begin(), frame.local_palette_rgb.end());
    out.push_back(static_cast<std::uint8_t>(frame.min_code_size));
    PutSubBlocks(out, frame.lzw);
  }
  if (trailer) out.push_back(0x3B);
  return out;
}

// Pixels must hold width × height bytes. Height 5 gives rows 0, 4, 2, 1, 3; a pass whose first row
// is past the end adds nothing.
Bytes InterlaceRows(const Bytes& pixels, int width, int height) {
  Bytes out;
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int row = kStart[pass]; row < height; row += kStep[pass]) {
      auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(row) * width;
      out.insert(out.end(), begin, begin + width);
    }
  }
  return out;
}

namespace {

void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// With a null flush callback libpng would use its default, which treats the output pointer as a
// FILE.
void NoFlush(png_structp) {}

// Libpng reports errors by jumping back to the setjmp. The vectors belong to the caller, so the
// jump skips no destructor here.
bool WritePng(png_structp png, png_infop info, const PngShape& shape, const std::vector<png_color>& palette,
              std::vector<png_bytep>& rows, Bytes* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendToBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(shape.width), static_cast<png_uint_32>(shape.height),
               shape.bit_depth, shape.color_type, shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (shape.color_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  png_write_info(png, info);
  // The rows hold one byte per pixel, and this makes libpng pack them to the smaller depth.
  if (shape.bit_depth < 8) png_set_packing(png);
  // Also runs the seven Adam7 passes when interlacing is set, so the rows are given once, in
  // normal order.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

Bytes BuildPng(const PngShape& shape) {
  std::vector<png_color> palette;
  for (int i = 0; i < shape.palette_entries; ++i) {
    // Entry 4 is red 28, green 251, blue 13; a peer test relies on these numbers.
    palette.push_back(png_color{static_cast<png_byte>(i * 7), static_cast<png_byte>(255 - i),
                                static_cast<png_byte>(i * 3 + 1)});
  }
  const int channels = shape.color_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
  const std::size_t row_values = static_cast<std::size_t>(shape.width) * channels;
  std::vector<png_bytep> rows;
  Bytes pixels = shape.pixels;
  // Missing pixels become 0 and extra ones are dropped. The row pointers below point into this
  // copy, so it must not be resized after them.
  pixels.resize(row_values * static_cast<std::size_t>(shape.height), 0);
  for (int y = 0; y < shape.height; ++y) rows.push_back(pixels.data() + y * row_values);
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = WritePng(png, info, shape, palette, rows, &out);
  // Freed before the throw, so a failed write releases the libpng structures too.
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error("libpng could not write the test picture");
  return out;
}

std::filesystem::path MakeTempFolder(std::string_view tag) {
  std::filesystem::path base = std::filesystem::temp_directory_path();
  static std::mt19937_64 random{std::random_device{}()};
  for (;;) {
    auto folder = base / ("phonaria-media-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" +
                          std::to_string(random() % 1000000000));
    // False means the name already exists, so another is tried and the returned folder is always a
    // new one.
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reading past the end throws through at(). The top byte is widened first because a shift by 24
// could reach the sign bit of an int.
std::uint32_t Le32At(const Bytes& bytes, std::size_t at) {
  return bytes.at(at) | (bytes.at(at + 1) << 8) | (bytes.at(at + 2) << 16) |
         (static_cast<std::uint32_t>(bytes.at(at + 3)) << 24);
}

std::uint16_t Le16At(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

}  // namespace phonaria::test
