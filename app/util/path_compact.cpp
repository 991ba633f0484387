#include "app/util/path_compact.h"

#include <vector>

namespace phonaria {

namespace {

// Splits UTF-8 text into its characters (stray bytes stand alone).
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t len = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    std::size_t k = 1;
    while (k < len && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) ++k;
    chars.push_back(text.substr(i, k));
    i += k;
  }
  return chars;
}

std::string Join(const std::vector<std::string_view>& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += chars[i];
  return out;
}

bool IsSeparator(std::string_view c) { return c == "/" || c == "\\"; }

}  // namespace

std::string CompactPath(std::string_view path, std::size_t max_chars) {
  const std::vector<std::string_view> chars = Characters(path);
  const std::size_t n = chars.size();
  if (n <= max_chars) return std::string(path);
  if (max_chars <= 3) return std::string(max_chars, '.');

  // The head runs to the separator that ends the first named folder.
  std::size_t head = 0;
  while (head < n && IsSeparator(chars[head])) ++head;
  while (head < n && !IsSeparator(chars[head])) ++head;
  std::size_t last_sep = n;
  for (std::size_t i = n; i-- > 0;) {
    if (IsSeparator(chars[i])) {
      last_sep = i;
      break;
    }
  }

  if (head < n && last_sep < n && last_sep >= head) {
    // Longest tail that begins at a separator and still fits after head + "...".
    for (std::size_t start = head + 1; start <= last_sep; ++start) {
      if (!IsSeparator(chars[start])) continue;
      if (head + 1 + 3 + (n - start) <= max_chars) return Join(chars, 0, head + 1) + "..." + Join(chars, start, n);
    }
    if (3 + (n - last_sep) <= max_chars) return "..." + Join(chars, last_sep, n);
  }
  // The name alone is too long: keep its beginning.
  std::size_t name_start = last_sep < n ? last_sep + 1 : 0;
  std::size_t keep = max_chars - 3;
  if (name_start + keep > n) name_start = n - keep;
  return Join(chars, name_start, name_start + keep) + "...";
}

}  // namespace phonaria
