// Builders of small GIF and PNG files and helpers shared by the media codec tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_program.h"

namespace phonaria::test {

using Bytes = std::vector<std::uint8_t>;

// Packs codes least significant bit first at the given widths (one width per code).
Bytes PackCodes(const std::vector<int>& codes, const std::vector<int>& widths);
// Packs codes with the widths a GIF decoder expects for a stream that starts with
// a clear code and never clears again (width grows as entries are added).
Bytes PackCodesGrowing(const std::vector<int>& codes, int min_code_size);

enum class TableFull { kClear, kKeepGoing };
// A plain LZW encoder: starts with a clear code, ends with the end code. When the table
// is full it either sends a clear code or keeps emitting codes without new entries.
Bytes EncodeLzw(const Bytes& pixels, int min_code_size, TableFull when_full = TableFull::kClear);

struct GifFrameSpec {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  std::vector<std::uint8_t> local_palette_rgb;  // 3 × 2^bits bytes when a local table is wanted
  int local_bits = 0;
  bool graphic_control = false;
  std::uint8_t control_packed = 0;
  int delay = 0;
  std::uint8_t transparent = 0;
  int min_code_size = 2;
  Bytes lzw;  // the encoded image data (split into sub-blocks by the builder)
};

// A GIF file: header, screen descriptor, optional global table, frames, optional trailer.
Bytes BuildGif(int screen_width, int screen_height, int global_bits, const Bytes& global_rgb,
               const std::vector<GifFrameSpec>& frames, bool trailer = true);

// The rows of a picture in interlaced GIF order.
Bytes InterlaceRows(const Bytes& pixels, int width, int height);

struct PngShape {
  int width = 1;
  int height = 1;
  int bit_depth = 8;
  int color_type = 3;  // 3 = palette, 2 = RGB, 0 = grey
  int palette_entries = 0;
  bool interlaced = false;
  Bytes pixels;  // one value per pixel (3 for RGB), row-major
};
// A PNG written by libpng.
Bytes BuildPng(const PngShape& shape);

// A fresh empty folder under the test temporary folder, removed by the caller's fixture.
std::filesystem::path MakeTempFolder(std::string_view tag);

Bytes ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, const Bytes& bytes);
void WriteAll(const std::filesystem::path& path, std::string_view bytes);

std::uint32_t Le32At(const Bytes& bytes, std::size_t at);
std::uint16_t Le16At(const Bytes& bytes, std::size_t at);

// The media tests run their peers through shell command lines.
inline int RunCommand(const std::string& command, std::string* output = nullptr) { return RunShell(command, output); }
inline std::string Quote(const std::string& text) { return ShellQuote(text); }

}  // namespace phonaria::test
