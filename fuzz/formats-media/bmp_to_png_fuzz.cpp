// BMP bytes (a phone's picture slot or file) read into a picture and written as PNG.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/bmp_reader.h"
#include "formats/png_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = phonaria::DecodeBmp({data, size});
  if (!image) return 0;
  // A picture that was read whole is always written.
  if (phonaria::EncodePng(*image).size() < 8) std::abort();
  return 0;
}
