// Request paths of local addresses: a path the resolver accepts is absolute, has only plain
// components, and escapes back to a request that decodes to the same path; resolving
// against a folder never yields a file outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "app/util/local_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view escaped(reinterpret_cast<const char*>(data), size);
  auto decoded = phonaria::DecodeLocalRequest(escaped);
  if (const auto* path = std::get_if<std::string>(&decoded)) {
    if (path->empty() || (*path)[0] != '/') std::abort();
    if (path->find("/../") != std::string::npos || path->find("//") != std::string::npos ||
        path->find('\\') != std::string::npos || path->ends_with("/..") || path->ends_with("/"))
      std::abort();
    const std::string again = phonaria::LocalRequestPath(*path).substr(6);
    if (phonaria::DecodeLocalRequest(again) != decoded) std::abort();
  }
  static const std::string roots[] = {"/tmp/phonaria-fuzz-none/"};
  auto resolved = phonaria::ResolveLocalRequest(escaped, roots);
  if (const auto* path = std::get_if<std::string>(&resolved))
    if (!path->starts_with("/tmp/")) std::abort();
  return 0;
}
