// GIF bytes through the reader, the LZW decoder and the BMP writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/gif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  phonaria::GifAnimation gif;
  int frames = gif.LoadFromBytes({data, size});
  if (frames != static_cast<int>(gif.frames().size())) std::abort();
  for (const auto& frame : gif.frames()) {
    auto bmp = frame.EncodeBmp();
    if (bmp.size() < 54) std::abort();
  }
  return 0;
}
