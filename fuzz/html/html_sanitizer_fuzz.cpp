// Feeds arbitrary bytes to the outside-HTML cleaner and checks that what comes
// out is stable under a second cleaning and holds nothing that runs script.
#include "app/util/html_sanitizer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string once = phonaria::SanitizeOutsideHtml(input);
  std::string twice = phonaria::SanitizeOutsideHtml(once);
  if (once != twice) std::abort();

  const std::string lower = Lower(once);
  for (std::string_view banned : {"<script", "<style", "<iframe", "<form", "<input", "<meta", "<base", "<object",
                                  "<embed", "<svg", "<link", "<!--"}) {
    // Text cannot spell these: '<' is always escaped outside the tags the cleaner writes,
    // attribute values included.
    if (lower.find(banned) != std::string::npos) std::abort();
  }
  // Inside every tag written, no attribute name starts with "on".
  for (std::size_t lt = lower.find('<'); lt != std::string::npos; lt = lower.find('<', lt + 1)) {
    std::size_t gt = lower.find('>', lt);
    if (gt == std::string::npos) std::abort();
    std::string_view tag = std::string_view(lower).substr(lt, gt - lt);
    bool quoted = false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
      if (tag[i] == '"') quoted = !quoted;
      // Values are double-quoted with their quotes escaped, so outside them a
      // space can only start an attribute name.
      if (!quoted && tag[i] == ' ' && tag.substr(i + 1, 2) == "on") std::abort();
    }
    if (quoted) std::abort();
  }
  return 0;
}
