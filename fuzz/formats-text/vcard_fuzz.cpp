// Contact texts of both kinds; what the writer makes of a parsed record must
// read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/contact_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int kind : {phonaria::kContactPhonebook, phonaria::kContactAddressBook}) {
    phonaria::ContactRecord r = phonaria::ContactRecord::Parse(text, kind);
    std::string first = r.ToText();
    std::string second = phonaria::ContactRecord::Parse(first, kind).ToText();
    if (first != second) __builtin_trap();
  }
  return 0;
}
