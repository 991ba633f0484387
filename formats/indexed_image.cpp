/*
 * Sizes a picture's buffers and describes its layout to bitmap routines. Create sets the
 * dimensions first because Stride derives the row length from them.
 */
#include "formats/indexed_image.h"

#include "formats/bmp_writer.h"

namespace phonaria {

bool IndexedImage::Create(int new_width, int new_height, int new_bits) {
  // Reset before the checks, so a refused size leaves an empty picture.
  width = height = bits = 0;
  pixels.clear();
  palette.clear();
  if (new_width <= 0 || new_height <= 0 || new_width > kMaxSide || new_height > kMaxSide) return false;
  if (!((new_bits >= 1 && new_bits <= 8) || new_bits == 24)) return false;
  width = new_width;
  height = new_height;
  bits = new_bits;
  pixels.assign(Stride() * static_cast<std::size_t>(height), 0);
  if (bits <= 8) palette.assign(std::size_t{1} << bits, PaletteEntry{});
  return true;
}

std::size_t IndexedImage::Stride() const {
  std::size_t row = static_cast<std::size_t>(width) * (bits == 24 ? 3 : 1);
  // Width 5 gives 8 bytes; in true colour 15 become 16.
  return (row + 3) & ~std::size_t{3};
}

std::vector<std::uint8_t> IndexedImage::BitmapInfo() const {
  std::vector<std::uint8_t> info;
  // Negative height marks top-down rows; smaller depths are declared as 8 because each pixel
  // occupies one byte.
  AppendBmpInfoHeader(info, width, -height, bits > 8 ? bits : 8, 0, kBmpPixelsPerMetre);
  if (bits <= 8) {
    for (const PaletteEntry& entry : palette) {
      info.push_back(entry.blue);
      info.push_back(entry.green);
      info.push_back(entry.red);
      info.push_back(0);
    }
  }
  return info;
}

}  // namespace phonaria
