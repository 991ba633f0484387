// Windows BMP file and information headers, written field by field, little-endian.
#pragma once

#include <cstdint>
#include <vector>

namespace phonaria {

// Pixels per metre written by the indexed-image writer (300 dots per inch).
inline constexpr std::int32_t kBmpPixelsPerMetre = 11811;

void AppendLe16(std::vector<std::uint8_t>& out, std::uint16_t value);
void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value);

// The 14-byte file header: "BM", file size, two reserved zeros, offset of the pixel data.
void AppendBmpFileHeader(std::vector<std::uint8_t>& out, std::uint32_t file_size,
                         std::uint32_t data_offset);

// The 40-byte information header, no compression, 0 colours used and important.
// A negative height means rows run top-down.
void AppendBmpInfoHeader(std::vector<std::uint8_t>& out, std::int32_t width, std::int32_t height,
                         int bit_count, std::uint32_t image_size, std::int32_t pixels_per_metre);

// Bits per pixel of the BMP written for a picture of the given depth: 1, 4, 8 or 24.
int BmpDepthFor(int bits);

// Bytes of one BMP row of the given width and depth, padded to a multiple of 4.
std::uint32_t BmpRowBytes(int width, int depth);

}  // namespace phonaria
