// PNG bytes through libpng into a BMP.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/png_to_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bmp = phonaria::PngBytesToBmp({data, size});
  if (bmp && (bmp->size() < 54 || (*bmp)[0] != 'B')) std::abort();
  return 0;
}
