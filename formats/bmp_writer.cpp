/*
 * Writes BMP headers field by field into a growing byte vector, and encodes an IndexedImage with
 * them. EncodeBmp picks the file depth, computes all sizes up front, then appends file header,
 * information header, palette and rows in that order, which the stored data offset depends on.
 * SaveAsBmp hands the finished bytes to the file writer, so a picture that cannot be encoded
 * leaves the path untouched.
 */
#include "formats/bmp_writer.h"

#include <algorithm>

#include "formats/image_file_io.h"
#include "formats/indexed_image.h"

namespace phonaria {

void AppendLe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendBmpFileHeader(std::vector<std::uint8_t>& out, std::uint32_t file_size,
                         std::uint32_t data_offset) {
  out.push_back('B');
  out.push_back('M');
  AppendLe32(out, file_size);
  AppendLe16(out, 0);
  AppendLe16(out, 0);
  AppendLe32(out, data_offset);
}

void AppendBmpInfoHeader(std::vector<std::uint8_t>& out, std::int32_t width, std::int32_t height,
                         int bit_count, std::uint32_t image_size, std::int32_t pixels_per_metre) {
  AppendLe32(out, 40);
  AppendLe32(out, static_cast<std::uint32_t>(width));
  AppendLe32(out, static_cast<std::uint32_t>(height));
  AppendLe16(out, 1);
  AppendLe16(out, static_cast<std::uint16_t>(bit_count));
  AppendLe32(out, 0);  // no compression
  AppendLe32(out, image_size);
  AppendLe32(out, static_cast<std::uint32_t>(pixels_per_metre));
  AppendLe32(out, static_cast<std::uint32_t>(pixels_per_metre));
  AppendLe32(out, 0);  // colours used
  AppendLe32(out, 0);  // colours important
}

// Rounds up to a depth the file can have: 2 bits become 4, 5 become 8, and anything above 8
// becomes true colour.
int BmpDepthFor(int bits) {
  if (bits == 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  return 24;
}

std::uint32_t BmpRowBytes(int width, int depth) {
  // The product is taken in 64 bits so that a wide row cannot overflow. Ten pixels of 1 bit give
  // (10 + 31) / 32 = 1 unit, so 4 bytes.
  std::uint64_t bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(depth);
  return static_cast<std::uint32_t>((bits + 31) / 32 * 4);
}

std::vector<std::uint8_t> IndexedImage::EncodeBmp() const {
  std::vector<std::uint8_t> out;
  // An empty result is the failure sign: no size, or fewer pixels than the rows need.
  if (width <= 0 || height <= 0 || pixels.size() < Stride() * static_cast<std::size_t>(height)) return out;
  const int depth = BmpDepthFor(bits);
  // The palette is always written full, because the header's 0 colours used stands for all 2^depth
  // entries.
  const std::uint32_t palette_entries = depth == 24 ? 0 : (1u << depth);
  const std::uint32_t row_bytes = BmpRowBytes(width, depth);
  const std::uint32_t image_size = row_bytes * static_cast<std::uint32_t>(height);
  // 54 is the 14-byte file header plus the 40-byte information header. At 8 bits the palette adds
  // 1024, so the pixels start at 1078.
  out.reserve(54 + 4 * palette_entries + image_size);
  // The real file size: common readers refuse a BMP whose size field says 0.
  AppendBmpFileHeader(out, 54 + 4 * palette_entries + image_size, 54 + 4 * palette_entries);
  AppendBmpInfoHeader(out, width, height, depth, image_size, kBmpPixelsPerMetre);
  for (std::uint32_t i = 0; i < palette_entries; ++i) {
    PaletteEntry entry = i < palette.size() ? palette[i] : PaletteEntry{};
    out.push_back(entry.blue);
    out.push_back(entry.green);
    out.push_back(entry.red);
    out.push_back(0);
  }
  const std::size_t stride = Stride();
  const std::size_t data_start = out.size();
  // The zero fill is needed: packed pixels are only OR-ed in below, and row padding is never
  // written.
  out.resize(data_start + image_size, 0);
  std::uint8_t* dest = out.data() + data_start;
  // The height in the header is positive, which means bottom-up, so the last picture row goes
  // first.
  for (int y = height - 1; y >= 0; --y, dest += row_bytes) {
    const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * stride;
    if (depth >= 8) {
      std::copy_n(row, static_cast<std::size_t>(width) * (depth / 8), dest);
      continue;
    }
    const unsigned mask = (1u << depth) - 1;
    const int per_byte = 8 / depth;
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel takes the highest bits: at 4 bits, x = 3 lands in byte 1 with shift 0.
      // The mask keeps a too large index from spilling into its neighbour.
      int shift = 8 - depth * (x % per_byte + 1);
      dest[x / per_byte] |= static_cast<std::uint8_t>((row[x] & mask) << shift);
    }
  }
  return out;
}

bool IndexedImage::SaveAsBmp(const std::filesystem::path& path) const {
  std::vector<std::uint8_t> bytes = EncodeBmp();
  if (bytes.empty()) return false;
  return WriteFileBytes(path, bytes);
}

}  // namespace phonaria
