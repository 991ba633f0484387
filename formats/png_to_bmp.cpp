#include "formats/png_to_bmp.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "formats/bmp_writer.h"
#include "formats/image_file_io.h"

namespace phonaria {
namespace {

constexpr std::size_t kSignatureBytes = 8;
// Some downloads carry a 128-byte header in front of the PNG.
constexpr std::size_t kPrefixBytes = 128;
// Deflate expands data at most about 1032 times; a picture whose rows need more bytes
// than that per input byte cannot be filled by its file, so it is refused before any
// buffer is sized for it.
constexpr std::uint64_t kMaxInflateRatio = 1040;
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 31;

struct MemoryInput {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (count > input->bytes.size() - input->pos) png_error(png, "truncated");
  std::memcpy(out, input->bytes.data() + input->pos, count);
  input->pos += count;
}

void IgnoreWarning(png_structp, png_const_charp) {}

// A damaged picture is an expected input: fail quietly back into DecodePng.
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Owns the libpng read structure with its image and end information.
class PngReadStructs {
 public:
  PngReadStructs() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, IgnoreWarning);
    if (png_) {
      info_ = png_create_info_struct(png_);
      end_ = png_create_info_struct(png_);
    }
  }
  PngReadStructs(const PngReadStructs&) = delete;
  PngReadStructs& operator=(const PngReadStructs&) = delete;
  ~PngReadStructs() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, end_ ? &end_ : nullptr);
  }
  bool ok() const { return png_ && info_ && end_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }
  png_infop end() const { return end_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  png_infop end_ = nullptr;
};

struct DecodedPng {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  std::uint32_t row_bytes = 0;
  std::vector<std::uint8_t> palette;  // 2^depth entries of blue, green, red, 0
  std::vector<std::uint8_t> image;    // BMP row order: the last picture row first
  std::vector<png_bytep> rows;
};

// libpng leaves this function by longjmp on any error, so no object with a destructor
// lives in its frame; everything it fills belongs to the caller's DecodedPng.
bool DecodePng(const PngReadStructs& structs, MemoryInput* input, std::size_t checked, DecodedPng* out) {
  png_structp png = structs.png();
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, input, ReadFromMemory);
  png_set_sig_bytes(png, static_cast<int>(checked));
  png_read_info(png, structs.info());
  int color_type = 0;
  png_get_IHDR(png, structs.info(), &out->width, &out->height, &out->depth, &color_type, nullptr, nullptr, nullptr);
  if (color_type != PNG_COLOR_TYPE_PALETTE) return false;
  if (out->depth != 1 && out->depth != 4 && out->depth != 8) return false;

  const std::uint64_t width = out->width;
  const std::uint64_t height = out->height;
  const std::uint64_t depth = static_cast<std::uint64_t>(out->depth);
  const std::uint64_t raw_bytes = ((width * depth + 7) / 8 + 1) * height;
  const std::uint64_t row_bytes = (width * depth + 31) / 32 * 4;
  if (width == 0 || height == 0 || raw_bytes > kMaxInflateRatio * input->bytes.size() ||
      row_bytes * height > kMaxImageBytes) {
    return false;
  }
  out->row_bytes = static_cast<std::uint32_t>(row_bytes);
  out->image.assign(static_cast<std::size_t>(row_bytes * height), 0);
  out->rows.resize(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < out->rows.size(); ++y) {
    out->rows[y] = out->image.data() + (out->rows.size() - 1 - y) * row_bytes;
  }

  png_set_interlace_handling(png);
  png_read_update_info(png, structs.info());
  const std::size_t entries = std::size_t{1} << out->depth;
  out->palette.assign(4 * entries, 0);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, structs.info(), &colours, &count) != 0 && colours) {
    for (std::size_t i = 0; i < entries && i < static_cast<std::size_t>(count); ++i) {
      out->palette[4 * i] = colours[i].blue;
      out->palette[4 * i + 1] = colours[i].green;
      out->palette[4 * i + 2] = colours[i].red;
    }
  }
  png_read_image(png, out->rows.data());
  png_read_end(png, structs.end());
  return true;
}

// True when every chunk from `pos` on fits in the bytes present. libpng sizes the
// buffer of an ancillary chunk from its length field before reading it, so a chunk
// claiming more bytes than the file holds is refused here instead.
bool ChunksFit(std::span<const std::uint8_t> png, std::size_t pos) {
  while (png.size() - pos >= 12) {
    const std::uint64_t length = (std::uint64_t{png[pos]} << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
    if (length > png.size() - pos - 12) return false;
    if (std::memcmp(png.data() + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + static_cast<std::size_t>(length);
  }
  return false;  // no end chunk: the file is cut short
}

}  // namespace

std::optional<std::vector<std::uint8_t>> PngBytesToBmp(std::span<const std::uint8_t> png) {
  std::size_t start = 0;
  if (png.size() >= kSignatureBytes && png_sig_cmp(png.data(), 0, kSignatureBytes) == 0) {
    start = kSignatureBytes;
  } else if (png.size() >= kPrefixBytes + kSignatureBytes &&
             png_sig_cmp(png.data() + kPrefixBytes, 0, kSignatureBytes) == 0) {
    start = kPrefixBytes + kSignatureBytes;
  } else {
    return std::nullopt;
  }

  if (!ChunksFit(png, start)) return std::nullopt;

  DecodedPng decoded;
  {
    PngReadStructs structs;
    if (!structs.ok()) return std::nullopt;
    MemoryInput input{png, start};
    if (!DecodePng(structs, &input, kSignatureBytes, &decoded)) return std::nullopt;
  }

  const auto palette_bytes = static_cast<std::uint32_t>(decoded.palette.size());
  const auto image_bytes = static_cast<std::uint32_t>(decoded.image.size());
  std::vector<std::uint8_t> bmp;
  bmp.reserve(54 + palette_bytes + image_bytes);
  AppendBmpFileHeader(bmp, 54 + palette_bytes + image_bytes, 54 + palette_bytes);
  AppendBmpInfoHeader(bmp, static_cast<std::int32_t>(decoded.width), static_cast<std::int32_t>(decoded.height),
                      decoded.depth, image_bytes, 0);
  bmp.insert(bmp.end(), decoded.palette.begin(), decoded.palette.end());
  bmp.insert(bmp.end(), decoded.image.begin(), decoded.image.end());
  return bmp;
}

bool ConvertPngToBmp(const std::filesystem::path& input, const std::filesystem::path& output) {
  std::vector<std::uint8_t> png;
  if (!ReadFileBytes(input, png)) return false;
  auto bmp = PngBytesToBmp(png);
  if (!bmp) return false;
  return WriteFileBytes(output, *bmp);
}

}  // namespace phonaria
