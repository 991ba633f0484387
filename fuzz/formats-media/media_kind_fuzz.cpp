// Bytes sniffed for a type (local files served, the picture page, the player's tune): the
// kind depends only on the signature at the start, so more bytes after it never change it,
// and the content type told to the browser is the kind's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/media_kind.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const phonaria::MediaKind kind = phonaria::MediaKindOf(bytes);
  const std::string_view type = phonaria::MediaContentType(kind);
  Check(phonaria::IsPicture(kind) == type.starts_with("image/"));
  Check((kind == phonaria::MediaKind::kUnknown) == (type == "application/octet-stream"));
  if (kind != phonaria::MediaKind::kUnknown) {
    Check(phonaria::MediaKindOf(std::string(bytes) + std::string(64, '\0')) == kind);
    Check(phonaria::MediaKindOf(std::string(bytes) + std::string(bytes)) == kind);
  }
  // A cut-off signature names no kind it cannot hold.
  if (size > 0) {
    const phonaria::MediaKind shorter = phonaria::MediaKindOf(bytes.substr(0, size - 1));
    Check(shorter == kind || shorter == phonaria::MediaKind::kUnknown);
  }
  return 0;
}
