// The quoted UTF-8 values of contact and calendar files and the byte forms the phone and
// local files use: whatever the bytes, the text read is well-formed UTF-8 without NUL, and
// writing it again reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/quoted_printable.h"
#include "formats/text_encoding.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string text = phonaria::UnitUtf8ToText(bytes);
  Check(phonaria::IsValidUtf8(text));
  Check(text.find('\0') == std::string::npos);
  Check(phonaria::UnitUtf8ToText(phonaria::TextToUnitUtf8(text)) == text);
  if (!text.empty()) {
    const std::string quoted = phonaria::EncodeQuotedUtf8(text);
    Check(quoted.size() == 3 * phonaria::TextToUnitUtf8(text).size());
    Check(phonaria::DecodeQuotedUtf8(quoted) == text);
  }

  if (const auto decoded = phonaria::DecodeQuotedUtf8(bytes)) {
    Check(phonaria::IsValidUtf8(*decoded));
    Check(decoded->find('\0') == std::string::npos);
  }

  // The local code page: what is read is well-formed and writes back to the same text.
  const std::string local = phonaria::GbkToUtf8(bytes);
  Check(phonaria::IsValidUtf8(local));
  Check(phonaria::GbkToUtf8(phonaria::Utf8ToGbk(local)) == local);
  return 0;
}
