// The variable-length LZW decoder of GIF image data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace phonaria {

// Decodes one frame's LZW stream (the sub-blocks already joined) into pixels: rows of
// `width` bytes, row r starting at r × stride, placed in GIF interlace order when asked.
// Decoding stops at the end code, at the end of the data or once width × height pixels
// are written; pixels not reached keep their value. Returns the number of bits consumed
// (nonzero) on success, 0 on failure: a minimum code size outside 1..11, a pixel buffer
// too small, no code at all, or a code the table cannot hold yet.
std::size_t DecodeGifLzw(std::span<const std::uint8_t> data, std::span<std::uint8_t> pixels,
                         int min_code_size, std::size_t stride, int width, int height, bool interlaced);

// The most pixels an LZW stream of data_bytes bytes can produce with this minimum code
// size; a frame claiming more pixels than this cannot be filled by its data.
std::uint64_t MaxGifLzwPixels(std::size_t data_bytes, int min_code_size);

}  // namespace phonaria
