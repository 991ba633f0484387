// Posted form bodies: every field decodes to no more bytes than it was sent with, and the
// lookup agrees with the field list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/util/form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto fields = phonaria::DecodeForm(body);
  std::size_t total = 0;
  for (const auto& field : fields) {
    total += field.name.size() + field.value.size();
    if (!phonaria::FormValue(fields, field.name)) std::abort();
  }
  if (total > size) std::abort();
  return 0;
}
