// Any bytes as a group file: the pairs read are written back and read again as as many
// pairs, none holding a line end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pages/recipients/recipient_groups.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<phonaria::Recipient> read = phonaria::ParseGroupFile(bytes);
  for (const phonaria::Recipient& r : read)
    if (r.name.find_first_of("\r\n") != std::string::npos || r.number.find_first_of("\r\n") != std::string::npos)
      std::abort();
  if (phonaria::ParseGroupFile(phonaria::FormatGroupFile(read)).size() != read.size()) std::abort();
  return 0;
}
