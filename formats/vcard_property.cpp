/*
 * Finds a property in line-based text and supplies the small text tests its users need.
 * FindProperty tries the name at each line start with the case-blind prefix test and lets the
 * first match decide. Its result and that of UpToNul are views into the caller's text, which must
 * outlive them.
 */
#include "formats/vcard_property.h"

namespace phonaria {

namespace {

// Changes A to Z only, whatever the locale, so bytes of UTF-8 characters compare exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithIgnoreCase(a, b);
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

std::string_view UpToNul(std::string_view text) {
  std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

bool IsPlainAscii(std::string_view value) {
  for (char c : value) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // as ASCII.
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

PropertyLine FindProperty(std::string_view text, std::string_view name) {
  PropertyLine line;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    if (StartsWithIgnoreCase(text.substr(pos), name)) {
      std::size_t after = pos + name.size();
      // The end of the text is reported as '\0', just like a real NUL after the name.
      char c = after < text.size() ? text[after] : '\0';
      if (c != '\0' && c != '\r' && c != '\n' && c != ':' && c != ';') return line;
      line.found = true;
      line.after = c;
      if (c == ':' || c == ';') {
        std::size_t end = text.find_first_of("\r\n", after + 1);
        if (end == std::string_view::npos) end = text.size();
        line.rest = text.substr(after + 1, end - after - 1);
      }
      return line;
    }
    // Only LF starts a new line for the search, although a lone CR also ends a value.
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return line;
}

}  // namespace phonaria
