// The help page's fragments as the maker's server sends them, in either byte form: what the
// page shows is well-formed UTF-8 without line ends, cleaned of anything active, and stable
// when cleaned again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/util/html_sanitizer.h"
#include "formats/text_encoding.h"
#include "pages/help/news_fetch.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string fragment = phonaria::NewsFragmentFromDownload(bytes);
  Check(phonaria::IsValidUtf8(fragment));
  Check(fragment.find('\n') == std::string::npos);
  Check(phonaria::SanitizeOutsideHtml(fragment) == fragment);
  return 0;
}
