/*
 * Encodes an indexed or true-colour picture as PNG bytes in memory, and brings BMP and GIF bytes
 * to PNG by decoding them first. EncodePng does the allocating work up front (palette, alpha, row
 * pointers) and gathers it in a PngInput; WritePng then makes only libpng calls, because libpng
 * reports errors by longjmp. The bytes collect in a vector that EncodePng owns, and an empty
 * vector is the failure signal that PictureAsPng turns into nullopt.
 */
#include "formats/png_writer.h"

#include <png.h>

#include "formats/bmp_reader.h"
#include "formats/byte_view.h"
#include "formats/gif_reader.h"
#include "formats/media_kind.h"

namespace phonaria {
namespace {

// The io pointer is the vector WritePng registered with png_set_write_fn. libpng calls this many
// times per file, so data is appended and never replaced.
void AppendToMemory(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}
void FlushNothing(png_structp) {}
void IgnoreWarning(png_structp, png_const_charp) {}
// libpng requires that an error handler does not return. An error raised during WritePng jumps to
// its setjmp, which makes that function return false.
[[noreturn]] void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Owns the libpng write structure and its information.
class PngWriteStructs {
 public:
  PngWriteStructs() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, IgnoreWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  PngWriteStructs(const PngWriteStructs&) = delete;
  PngWriteStructs& operator=(const PngWriteStructs&) = delete;
  ~PngWriteStructs() {
    // The information pointer is null when only the write structure could be created; that
    // structure must still be released.
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
  }
  bool ok() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// What libpng is handed, prepared outside the frame it may leave by longjmp.
struct PngInput {
  const IndexedImage* image = nullptr;
  int depth = 8;
  std::vector<png_color> palette;
  std::vector<png_byte> alpha;  // tRNS: opaque but for the transparent index
  // These point into the pixels of `image` and own nothing, so the picture must outlive the write.
  std::vector<png_bytep> rows;
};

// libpng leaves this function by longjmp on any error, so no object with a destructor
// lives in its frame.
bool WritePng(const PngWriteStructs& structs, PngInput* input, std::vector<std::uint8_t>* out) {
  png_structp png = structs.png();
  png_infop info = structs.info();
  // Must precede the other libpng calls here: each of them may jump back to this point.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendToMemory, FlushNothing);
  const IndexedImage& image = *input->image;
  const bool palette = image.bits <= 8;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
               input->depth, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) {
    png_set_PLTE(png, info, input->palette.data(), static_cast<int>(input->palette.size()));
    if (!input->alpha.empty())
      png_set_tRNS(png, info, input->alpha.data(), static_cast<int>(input->alpha.size()), nullptr);
  }
  png_write_info(png, info);
  // Makes libpng read one pixel per byte from the rows and pack them itself, so at depth 1 eight
  // row bytes become one. Like png_set_bgr it belongs between png_write_info and the image data.
  if (palette && input->depth < 8) png_set_packing(png);
  // The rows hold blue, green, red, while PNG stores red first.
  if (!palette) png_set_bgr(png);
  png_write_image(png, input->rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const IndexedImage& image) {
  std::vector<std::uint8_t> out;
  // The row pointers and libpng's reads rely on this check: every row must lie inside `pixels`.
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() < image.Stride() * static_cast<std::size_t>(image.height))
    return out;
  PngInput input;
  input.image = &image;
  if (image.bits <= 8) {
    // PNG palette depths are 1, 2, 4 and 8.
    input.depth = image.bits == 1 ? 1 : image.bits == 2 ? 2 : image.bits <= 4 ? 4 : 8;
    // Counted from the picture's own bits, not the PNG depth: 3 bits are written at depth 4 but
    // with 8 entries.
    const std::size_t entries = std::size_t{1} << image.bits;
    for (std::size_t i = 0; i < entries; ++i) {
      // A short palette is filled up with default entries, so each index the bits can express has
      // a colour.
      const PaletteEntry entry = i < image.palette.size() ? image.palette[i] : PaletteEntry{};
      input.palette.push_back(png_color{entry.red, entry.green, entry.blue});
    }
    if (image.transparent_index >= 0 && static_cast<std::size_t>(image.transparent_index) < entries) {
      // tRNS may be shorter than the palette, and entries past its end count as opaque.
      // Transparent index 5 gives five bytes of 255 and a final 0.
      input.alpha.assign(static_cast<std::size_t>(image.transparent_index) + 1, 255);
      input.alpha.back() = 0;
    }
  }
  // libpng takes the rows without changing them.
  auto* pixels = const_cast<std::uint8_t*>(image.pixels.data());
  for (int y = 0; y < image.height; ++y) input.rows.push_back(pixels + static_cast<std::size_t>(y) * image.Stride());
  PngWriteStructs structs;
  // libpng may have appended bytes before failing; clearing them keeps a partial file from passing
  // as a result.
  if (!structs.ok() || !WritePng(structs, &input, &out)) out.clear();
  return out;
}

std::optional<std::vector<std::uint8_t>> PictureAsPng(std::span<const std::uint8_t> bytes) {
  switch (MediaKindOf(TextOf(bytes))) {
    case MediaKind::kPng: return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    case MediaKind::kBmp: {
      const std::optional<IndexedImage> image = DecodeBmp(bytes);
      if (!image) return std::nullopt;
      std::vector<std::uint8_t> png = EncodePng(*image);
      if (png.empty()) return std::nullopt;
      return png;
    }
    case MediaKind::kGif: {
      GifAnimation gif;
      // Must come before front(), which needs at least one frame.
      if (gif.LoadFromBytes(bytes) == 0) return std::nullopt;
      std::vector<std::uint8_t> png = EncodePng(gif.frames().front());
      if (png.empty()) return std::nullopt;
      return png;
    }
    default: return std::nullopt;
  }
}

}  // namespace phonaria
