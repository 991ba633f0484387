// A palette picture (one GIF frame) held in memory, ready to be written as a BMP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace phonaria {

// One colour table entry in bitmap order.
struct PaletteEntry {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

struct IndexedImage {
  // Largest side accepted; GIF sides are 16-bit.
  static constexpr int kMaxSide = 65535;

  int width = 0;
  int height = 0;
  int bits = 0;  // 1..8 for palette pictures, 24 for true colour
  // One byte per pixel (three for 24 bits), rows top-down, each row padded to a multiple of 4.
  std::vector<std::uint8_t> pixels;
  std::vector<PaletteEntry> palette;  // 2^bits entries; empty for true colour
  int transparent_index = -1;
  int left = 0;
  int top = 0;
  int delay = 0;     // milliseconds
  int disposal = 0;  // 1 when the frame asks to be disposed of

  // Sizes the picture and clears it to index 0 with a zero palette. False (and an
  // empty picture) for a side of 0 or above kMaxSide or a depth other than 1..8 or 24.
  bool Create(int new_width, int new_height, int new_bits);

  // Bytes of one stored row: width (× 3 for true colour) rounded up to a multiple of 4.
  std::size_t Stride() const;

  // The 40-byte bitmap information header (rows top-down) followed by the palette,
  // as a bitmap display routine takes it.
  std::vector<std::uint8_t> BitmapInfo() const;

  // The picture as a BMP file: 1, 4, 8 or 24 bits per pixel, rows bottom-up.
  std::vector<std::uint8_t> EncodeBmp() const;

  // Writes EncodeBmp() to the path (created or truncated). False when the file cannot
  // be created or written completely.
  bool SaveAsBmp(const std::filesystem::path& path) const;
};

}  // namespace phonaria
