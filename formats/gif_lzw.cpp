#include "formats/gif_lzw.h"

#include <algorithm>
#include <array>

namespace phonaria {
namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeBits = 12;

// Puts decoded bytes at their place in the picture, row by row, in interlace order if asked.
class PixelPlacer {
 public:
  PixelPlacer(std::span<std::uint8_t> pixels, std::size_t stride, int width, int height, bool interlaced)
      : pixels_(pixels), stride_(stride), width_(width), height_(height), interlaced_(interlaced),
        left_(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)) {}

  bool Done() const { return left_ == 0; }

  void Put(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0 && left_ > 0) {
      std::size_t run = std::min<std::size_t>(count, static_cast<std::size_t>(width_ - x_));
      run = static_cast<std::size_t>(std::min<std::uint64_t>(run, left_));
      std::copy_n(bytes, run, pixels_.data() + row_ * stride_ + static_cast<std::size_t>(x_));
      bytes += run;
      count -= run;
      left_ -= run;
      x_ += static_cast<int>(run);
      if (x_ == width_) NextRow();
    }
  }

 private:
  void NextRow() {
    x_ = 0;
    if (!interlaced_) {
      ++row_;
      return;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    row_ += static_cast<std::size_t>(kStep[pass_]);
    while (row_ >= static_cast<std::size_t>(height_) && pass_ < 3) {
      ++pass_;
      row_ = static_cast<std::size_t>(kStart[pass_]);
    }
  }

  std::span<std::uint8_t> pixels_;
  std::size_t stride_;
  int width_;
  int height_;
  bool interlaced_;
  std::uint64_t left_;
  std::size_t row_ = 0;
  int x_ = 0;
  int pass_ = 0;
};

}  // namespace

std::uint64_t MaxGifLzwPixels(std::size_t data_bytes, int min_code_size) {
  if (min_code_size < 1 || min_code_size > kMaxCodeBits - 1) return 0;
  // Codes are at least min+1 bits wide; the k-th code after a clear yields at most k
  // bytes and no code yields more than the table's longest string.
  std::uint64_t codes = static_cast<std::uint64_t>(data_bytes) * 8 / static_cast<std::uint64_t>(min_code_size + 1);
  if (codes <= kMaxCodes) return codes * (codes + 1) / 2;
  return codes * kMaxCodes;
}

std::size_t DecodeGifLzw(std::span<const std::uint8_t> data, std::span<std::uint8_t> pixels,
                         int min_code_size, std::size_t stride, int width, int height, bool interlaced) {
  if (min_code_size < 1 || min_code_size > kMaxCodeBits - 1) return 0;
  if (width <= 0 || height <= 0 || stride < static_cast<std::size_t>(width)) return 0;
  if (pixels.size() / stride < static_cast<std::size_t>(height)) {
    // The last row needs only width bytes, not a full stride.
    if (pixels.size() < stride * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width)) return 0;
  }

  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  const int first_free = clear + 2;
  int code_size = min_code_size + 1;
  int next = first_free;
  int previous = clear;

  std::array<std::uint16_t, kMaxCodes> prefix{};
  std::array<std::uint8_t, kMaxCodes> suffix{};
  std::array<std::uint16_t, kMaxCodes> length{};  // bytes of each code's string
  std::array<std::uint8_t, kMaxCodes + 1> stack{};
  for (int i = 0; i < clear; ++i) {
    suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    length[static_cast<std::size_t>(i)] = 1;
  }

  PixelPlacer placer(pixels, stride, width, height, interlaced);
  const std::uint64_t total_bits = static_cast<std::uint64_t>(data.size()) * 8;
  std::uint64_t bit_pos = 0;

  while (!placer.Done()) {
    if (bit_pos + static_cast<std::uint64_t>(code_size) > total_bits) break;
    // Gather the code least significant bit first from up to three bytes.
    std::size_t byte = static_cast<std::size_t>(bit_pos >> 3);
    std::uint32_t window = 0;
    for (std::size_t i = 0; i < 3 && byte + i < data.size(); ++i) window |= std::uint32_t{data[byte + i]} << (8 * i);
    int code = static_cast<int>((window >> (bit_pos & 7)) & ((1u << code_size) - 1));
    bit_pos += static_cast<std::uint64_t>(code_size);

    if (code == end) break;
    if (code == clear) {
      code_size = min_code_size + 1;
      next = first_free;
      previous = clear;
      continue;
    }

    std::size_t len = 0;
    std::uint8_t* string = nullptr;
    if (code < next) {
      len = length[static_cast<std::size_t>(code)];
      string = stack.data() + (stack.size() - len);
      int walk = code;
      for (std::size_t i = len; i-- > 0;) {
        string[i] = suffix[static_cast<std::size_t>(walk)];
        walk = prefix[static_cast<std::size_t>(walk)];
      }
    } else if (code == next && previous != clear) {
      // The string being defined: the previous string plus its own first byte.
      std::size_t prev_len = length[static_cast<std::size_t>(previous)];
      len = prev_len + 1;
      if (len > kMaxCodes) return 0;
      string = stack.data() + (stack.size() - len);
      int walk = previous;
      for (std::size_t i = prev_len; i-- > 0;) {
        string[i] = suffix[static_cast<std::size_t>(walk)];
        walk = prefix[static_cast<std::size_t>(walk)];
      }
      string[prev_len] = string[0];
    } else {
      // Above the next free code, or a back-reference right after a clear: no such string.
      return 0;
    }

    if (previous != clear && next < kMaxCodes) {
      // A full table takes no more entries until the stream clears it.
      std::size_t prev_len = length[static_cast<std::size_t>(previous)];
      if (prev_len + 1 > kMaxCodes) return 0;
      prefix[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(previous);
      suffix[static_cast<std::size_t>(next)] = string[0];
      length[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(prev_len + 1);
      ++next;
      if (next >= (1 << code_size) && code_size < kMaxCodeBits) ++code_size;
    }
    previous = code;
    placer.Put(string, len);
  }
  return static_cast<std::size_t>(bit_pos);
}

}  // namespace phonaria
