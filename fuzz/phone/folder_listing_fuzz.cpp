// The phone's folder listing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "phone/folder_listing.h"

// Parses the same arbitrary bytes twice, with the ".vcf" argument and with an empty one,
// discarding both results.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  phonaria::ParseFolderListing(text, ".vcf", true);
  phonaria::ParseFolderListing(text, {}, true);
  return 0;
}
