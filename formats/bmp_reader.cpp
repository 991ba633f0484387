/*
 * Turns the bytes of a BMP file into an IndexedImage in one pass: headers first, then size checks,
 * palette and rows. Each check comes before the step that relies on it, so no picture is created
 * until the file is known to hold all its rows. Pixels of 1, 4 and 8 bits are unpacked to one byte
 * each, deeper ones to three, and the rows always end up top to bottom.
 */
#include "formats/bmp_reader.h"

#include <cstdlib>

namespace phonaria {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
// Larger than any picture the phone holds, small enough that a lying header allocates little.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

// Does not check bounds: the caller must have made sure that four bytes follow. The top byte is
// widened to unsigned before the shift, since a value of 128 or more would not fit a signed int.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

std::optional<IndexedImage> DecodeBmp(std::span<const std::uint8_t> bmp) {
  // These 26 bytes cover every field of the short header; the longer one needs 54, checked in its
  // own branch.
  if (bmp.size() < kFileHeaderBytes + kCoreHeaderBytes || bmp[0] != 'B' || bmp[1] != 'M') return std::nullopt;
  const std::uint32_t data_offset = Le32(bmp, 10);
  const std::uint32_t header = Le32(bmp, kFileHeaderBytes);
  std::int64_t width = 0, height = 0;
  int depth = 0;
  std::uint32_t colours_used = 0;
  std::size_t palette_entry_bytes = 4;
  if (header == kCoreHeaderBytes) {
    width = Le16(bmp, 18);
    height = Le16(bmp, 20);
    depth = Le16(bmp, 24);
    palette_entry_bytes = 3;
  } else if (header >= kInfoHeaderBytes && bmp.size() >= kFileHeaderBytes + kInfoHeaderBytes) {
    width = static_cast<std::int32_t>(Le32(bmp, 18));
    height = static_cast<std::int32_t>(Le32(bmp, 22));
    depth = Le16(bmp, 28);
    const std::uint32_t compression = Le32(bmp, 30);
    colours_used = Le32(bmp, 46);
    // Uncompressed only (3, bit fields, is accepted for 32 bits in the usual order).
    if (compression != 0 && !(compression == 3 && depth == 32)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  const bool top_down = height < 0;
  // The height is held in 64 bits, so even the lowest 32-bit value can be negated.
  height = std::llabs(height);
  if (width <= 0 || height <= 0 || width > IndexedImage::kMaxSide || height > IndexedImage::kMaxSide ||
      width * height > kMaxPixels)
    return std::nullopt;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return std::nullopt;

  // The file must hold every row before the picture is sized for them.
  const std::size_t row_bytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 31) / 32 * 4;
  // The offset is tested first, or the subtraction would wrap round. Dividing by the row size
  // avoids a product of values taken from the file.
  if (data_offset > bmp.size() || (bmp.size() - data_offset) / row_bytes < static_cast<std::size_t>(height))
    return std::nullopt;

  IndexedImage image;
  if (!image.Create(static_cast<int>(width), static_cast<int>(height), depth > 8 ? 24 : depth)) return std::nullopt;
  if (depth <= 8) {
    const std::size_t entries = std::size_t{1} << depth;
    // A count of 0 means a full palette; a larger count than the depth allows is cut to it.
    const std::size_t listed = colours_used == 0 || colours_used > entries ? entries : colours_used;
    const std::size_t palette_at = kFileHeaderBytes + header;
    for (std::size_t i = 0; i < listed; ++i) {
      const std::size_t at = palette_at + i * palette_entry_bytes;
      // Stops where the palette would run past the file or into the pixel data; the remaining
      // entries stay as Create left them.
      if (at + 3 > bmp.size() || at + 3 > data_offset) break;
      image.palette[i] = PaletteEntry{bmp[at], bmp[at + 1], bmp[at + 2], 0};
    }
  }
  const std::size_t stride = image.Stride();
  for (std::int64_t y = 0; y < height; ++y) {
    const std::size_t file_row = static_cast<std::size_t>(top_down ? y : height - 1 - y);
    const std::uint8_t* source = bmp.data() + data_offset + file_row * row_bytes;
    std::uint8_t* dest = image.pixels.data() + static_cast<std::size_t>(y) * stride;
    for (std::int64_t x = 0; x < width; ++x) {
      if (depth >= 24) {
        const std::uint8_t* pixel = source + x * (depth / 8);
        dest[x * 3] = pixel[0];
        dest[x * 3 + 1] = pixel[1];
        dest[x * 3 + 2] = pixel[2];
      } else {
        const int per_byte = 8 / depth;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 and x = 1
        // gives shift 0; at 1 bit, x = 0 gives shift 7.
        const int shift = 8 - depth * (static_cast<int>(x % per_byte) + 1);
        dest[x] = static_cast<std::uint8_t>((source[x / per_byte] >> shift) & ((1 << depth) - 1));
      }
    }
  }
  return image;
}

}  // namespace phonaria
