/*
 * Walks a GIF's blocks once from front to back and turns each image descriptor into an
 * IndexedImage with its own palette and decoded pixels. A bounded cursor feeds the loop, so
 * truncated input shows up as a failed read. A graphic control block is held until the next frame
 * takes its fields. The frame's data blocks are joined, weighed against its area and then handed
 * to DecodeGifLzw. The first failure ends the loop, and frames already stored stay.
 */
#include "formats/gif_reader.h"

#include <algorithm>
#include <optional>

#include "formats/gif_lzw.h"
#include "formats/image_file_io.h"

namespace phonaria {
namespace {

// Sequential reads over the file's bytes; a read past the end fails.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  std::size_t Left() const { return bytes_.size() - pos_; }
  std::optional<std::uint8_t> Byte() {
    if (AtEnd()) return std::nullopt;
    return bytes_[pos_++];
  }
  std::optional<std::span<const std::uint8_t>> Take(std::size_t count) {
    // Comparing with what is left, not adding to pos_, avoids overflow; pos_ never passes the
    // size, so Left() cannot wrap.
    if (count > Left()) return std::nullopt;
    auto part = bytes_.subspan(pos_, count);
    pos_ += count;
    return part;
  }
  // As Take, but hands out whatever is left when fewer bytes remain.
  std::span<const std::uint8_t> TakeUpTo(std::size_t count) {
    count = std::min(count, Left());
    auto part = bytes_.subspan(pos_, count);
    pos_ += count;
    return part;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Little-endian: bytes 0x40 0x01 give 320. The caller must ensure that at + 1 lies inside the
// span.
int Le16(std::span<const std::uint8_t> bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

bool ReadPalette(ByteReader& in, int bits, std::vector<PaletteEntry>& palette) {
  // Three bytes per entry: bits 2 takes 12 bytes for 4 entries.
  auto triples = in.Take(std::size_t{3} << bits);
  if (!triples) return false;
  palette.resize(std::size_t{1} << bits);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // The file stores red, green, blue, while PaletteEntry starts with blue, hence the reversed
    // indexes.
    palette[i] = PaletteEntry{(*triples)[3 * i + 2], (*triples)[3 * i + 1], (*triples)[3 * i], 0};
  }
  return true;
}

struct GraphicControl {
  bool present = false;  // one was read since the last frame
  std::uint8_t packed = 0;
  int delay = 0;
  std::uint8_t transparent = 0;
};

}  // namespace

int GifAnimation::Load(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) {
    frames_.clear();
    return 0;
  }
  return LoadFromBytes(bytes);
}

int GifAnimation::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  frames_.clear();
  screen_width_ = screen_height_ = 0;
  ByteReader in(bytes);
  auto signature = in.Take(6);
  if (!signature || (*signature)[0] != 'G' || (*signature)[1] != 'I') return 0;
  auto screen = in.Take(7);
  if (!screen) return 0;
  screen_width_ = Le16(*screen, 0);
  screen_height_ = Le16(*screen, 2);
  const std::uint8_t screen_packed = (*screen)[4];
  // The low three bits hold the depth less one, so 7 means 8 bits and 256 entries.
  const int global_bits = (screen_packed & 7) + 1;
  std::vector<PaletteEntry> global(std::size_t{1} << global_bits);
  if (screen_packed & 0x80) {
    if (!ReadPalette(in, global_bits, global)) return 0;
  } else {
    // Without a global table a grey ramp stands in, so frames lacking a local palette still have
    // colours to copy.
    for (std::size_t i = 0; i < global.size(); ++i) {
      auto v = static_cast<std::uint8_t>(i);
      global[i] = PaletteEntry{v, v, v, 0};
    }
  }

  GraphicControl control;
  while (auto introducer = in.Byte()) {
    if (*introducer == 0x3B) break;
    if (*introducer == 0x21) {
      auto label = in.Byte();
      if (!label) break;
      if (*label == 0xF9) {
        auto block = in.Take(6);  // size, packed, delay (2), transparent index, terminator
        if (!block) break;
        control = GraphicControl{true, (*block)[1], Le16(*block, 2), (*block)[4]};
      } else {
        // Other extensions are chains of sized sub-blocks; a zero size ends the chain.
        while (auto size = in.Byte()) {
          if (*size == 0) break;
          in.TakeUpTo(*size);
        }
      }
      continue;
    }
    // An unknown byte is skipped singly, so padding between blocks does not stop the reading.
    if (*introducer != 0x2C) continue;

    auto descriptor = in.Take(9);
    if (!descriptor) break;
    const std::uint8_t packed = (*descriptor)[8];
    const int bits = (packed & 0x80) ? (packed & 7) + 1 : global_bits;
    IndexedImage image;
    image.left = Le16(*descriptor, 0);
    image.top = Le16(*descriptor, 2);
    const int width = Le16(*descriptor, 4);
    const int height = Le16(*descriptor, 6);
    if (control.present) {
      image.transparent_index = (control.packed & 1) ? control.transparent : -1;
      image.disposal = (control.packed & 0x1C) != 0 ? 1 : 0;
      // GIF counts delays in hundredths of a second: 10 becomes 100 ms.
      image.delay = control.delay * 10;
    }
    std::vector<PaletteEntry> palette;
    if (packed & 0x80) {
      if (!ReadPalette(in, bits, palette)) break;
    } else {
      // Here bits equals global_bits, so the range covers the global table exactly.
      palette.assign(global.begin(), global.begin() + (std::ptrdiff_t{1} << bits));
    }
    auto min_code_size = in.Byte();
    if (!min_code_size) break;
    // Join the data sub-blocks (a short last block keeps what is present).
    std::vector<std::uint8_t> data;
    while (auto size = in.Byte()) {
      if (*size == 0) break;
      auto part = in.TakeUpTo(*size);
      data.insert(data.end(), part.begin(), part.end());
    }
    // Refuse sizes the data cannot fill before allocating them.
    const std::uint64_t area = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // Two data bytes at minimum code size 2 hold 5 codes, at most 15 pixels, so a 4 × 4 frame is
    // refused. A code size outside 1..11 gives a maximum of 0 and is refused here too.
    if (area == 0 || area > MaxGifLzwPixels(data.size(), *min_code_size)) break;
    if (!image.Create(width, height, bits)) break;
    // Must follow Create, which replaces the palette with zeros; the position, delay and
    // transparency set earlier survive it.
    image.palette = std::move(palette);
    if (DecodeGifLzw(data, image.pixels, *min_code_size, image.Stride(), width, height, (packed & 0x40) != 0) == 0) {
      break;
    }
    frames_.push_back(std::move(image));
    // A control block applies to one frame only; without this reset the next frame would inherit
    // its delay and transparency.
    control = GraphicControl{};
  }
  return static_cast<int>(frames_.size());
}

}  // namespace phonaria
