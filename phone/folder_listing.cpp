/*
 * Turns the phone's folder listing into entries by searching the text for element openings,
 * without a general XML parser. For each element found, the quoted name is decoded in two steps,
 * first the phone's own re-encoding and then the XML references, and the attributes are read up to
 * the element's end. Files are collected in a first pass and folders in an optional second one.
 * Text that breaks off ends the pass, and the entries gathered so far are kept.
 */
#include "phone/folder_listing.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <utility>

#include "formats/ascii_case.h"
#include "formats/hex_digit.h"
#include "formats/text_encoding.h"

namespace phonaria {
namespace {

// The quote and equals sign count as filler, so one skip leads from an attribute word to its
// value, as in size="120".
bool IsSkippable(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '='; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Stops at the first non-digit and returns what it has: "20a4" gives 20, and no digit gives 0.
int Digits(std::string_view s, std::size_t pos, std::size_t count) {
  int value = 0;
  for (std::size_t i = pos; i < pos + count && i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return value;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

long long Decimal(std::string_view s, std::size_t pos) {
  long long value = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) negative = s[pos++] == '-';
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
    // Digits are taken only while the value is below 10^15, so it stays below 10^16 and cannot
    // overflow. Further digits are passed over but not counted.
    if (value < 1'000'000'000'000'000LL) value = value * 10 + (s[pos] - '0');
    ++pos;
  }
  return negative ? -value : value;
}

// Extension of a file name as a path splitter gives it: from the last dot on.
std::string_view Extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// The filter is a prefix of the extension, dot included: ".jp" matches "a.JPG".
bool FilterMatches(std::string_view name, std::string_view filter) {
  return StartsWithNoCase(Extension(name), filter);
}

// Attributes from `pos` to the end of the element `end` (exclusive).
void ParseAttributes(std::string_view s, std::size_t pos, FolderEntry* entry) {
  // Absent attributes keep these values, so a size of -1 differs from a real size of 0.
  entry->size = -1;
  entry->modified = SystemTime{};
  entry->permissions = 0;
  auto skip_fill = [&] {
    while (pos < s.size() && IsSkippable(s[pos])) ++pos;
  };
  // A slash ends the loop only at the start of a word, as in a closing "/>"; one inside a word is
  // passed with that word.
  while (pos < s.size() && s[pos] != '/') {
    std::string_view rest = s.substr(pos);
    if (rest.starts_with("size")) {
      pos += 4;
      skip_fill();
      entry->size = Decimal(s, pos);
    } else if (rest.starts_with("modified")) {
      pos += 8;
      skip_fill();
      std::size_t end = pos;
      while (end < s.size() && s[end] != '"' && !IsBlank(s[end]) && s[end] != '/' && s[end] != '>')
        ++end;
      // The stamp is read by fixed positions, as in 20040315T142530: date at 0, a separator at 8
      // that is not checked, time at 9. Anything shorter than 15 characters leaves the record all
      // zero.
      if (end - pos >= 15) {
        SystemTime& t = entry->modified;
        t.year = static_cast<std::uint16_t>(Digits(s, pos, 4));
        t.month = static_cast<std::uint16_t>(Digits(s, pos + 4, 2));
        t.day = static_cast<std::uint16_t>(Digits(s, pos + 6, 2));
        t.hour = static_cast<std::uint16_t>(Digits(s, pos + 9, 2));
        t.minute = static_cast<std::uint16_t>(Digits(s, pos + 11, 2));
        t.second = static_cast<std::uint16_t>(Digits(s, pos + 13, 2));
      }
    } else if (rest.starts_with("user-perm")) {
      pos += 9;
      skip_fill();
      // Letters add up until the first other character, normally the closing quote: "RW" gives 3,
      // "RWD" gives 7.
      for (std::size_t i = pos; i < s.size(); ++i) {
        if (s[i] == 'R') entry->permissions |= 1;
        else if (s[i] == 'W') entry->permissions |= 2;
        else if (s[i] == 'D') entry->permissions |= 4;
        else break;
      }
    }
    // On to the next word.
    while (pos < s.size() && !IsBlank(s[pos])) ++pos;
    if (pos >= s.size()) return;
    skip_fill();
  }
}

// The UTF-8 text of the reference that starts at `pos` (on its "&") and the
// position after its ";"; nullopt when it is not a well-formed reference.
// Each scan stops at the first character that cannot continue the reference,
// so a text full of "&" is still read in one pass.
std::optional<std::pair<std::string, std::size_t>> ReadReference(std::string_view text, std::size_t pos) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::size_t at = pos + 1;
  if (at < text.size() && text[at] == '#') {
    ++at;
    const bool hex = at < text.size() && text[at] == 'x';
    if (hex) ++at;
    const std::size_t digits = at;
    // For "&#xE9;" the digits give 14, then 14 * 16 + 9 = 233, which is written as the UTF-8 bytes
    // C3 A9. The largest value reachable, 0x10FFFF * 16 + 15, still fits in 32 bits.
    char32_t value = 0;
    for (; at < text.size(); ++at) {
      const int digit = hex ? HexDigitValue(text[at])
                            : (std::isdigit(static_cast<unsigned char>(text[at])) ? text[at] - '0' : -1);
      if (digit < 0) break;
      // Past U+10FFFF the value stays there: it is refused below, whatever digits follow.
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (at == digits || at >= text.size() || text[at] != ';') return std::nullopt;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    std::string utf8;
    AppendUtf8(utf8, value);
    return std::pair{std::move(utf8), at + 1};
  }
  while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
  if (at >= text.size() || text[at] != ';') return std::nullopt;
  const std::string_view name = text.substr(pos + 1, at - pos - 1);
  // The comparison is case-sensitive, so "&AMP;" is not a known entity.
  for (const auto& [entity, character] : kEntities)
    if (name == entity) return std::pair{std::string(1, character), at + 1};
  return std::nullopt;
}

}  // namespace

std::string DecodeXmlReferences(std::string_view text) {
  std::string out;
  // A reference is always longer than the UTF-8 text it stands for, so the output never outgrows
  // this reservation.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == '&') {
      // Decoded text is not scanned again: "&amp;lt;" becomes "&lt;" and stays so.
      if (auto reference = ReadReference(text, pos)) {
        out += reference->first;
        pos = reference->second;
        continue;
      }
    }
    // When a reference is refused, only its "&" is copied and the scan goes on right behind it, so
    // "&&amp;" still gives "&&".
    out.push_back(text[pos++]);
  }
  return out;
}

std::string DecodeListingName(std::string_view raw) {
  // Unmarked names are limited to their first 259 bytes; marked ones are decoded at full length.
  if (raw.empty() || raw[0] != '\x1F') return std::string(raw.substr(0, 259));
  std::string out;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if ((c == 0xC3 || c == 0xC2) && i + 1 < raw.size()) {
      unsigned char x = static_cast<unsigned char>(raw[++i]);
      // Folds a two-byte sequence back into the one byte it encodes: C3 83 C2 A9 becomes C3 A9. A
      // lead byte at the very end has no partner and is copied unchanged.
      out.push_back(static_cast<char>(c == 0xC3 ? (x | 0x40) : x));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

FolderEntryList ParseFolderListing(std::string_view text, std::string_view filter, bool folders) {
  FolderEntryList list;
  for (int pass = 1; pass <= (folders ? 2 : 1); ++pass) {
    const std::string_view opening = pass == 1 ? "<file name=" : "<folder name=";
    std::size_t at = 0;
    while ((at = text.find(opening, at)) != std::string_view::npos) {
      const std::size_t element = at;
      at += opening.size();
      // The file opening is 11 characters long, the folder opening 13. Starting 11 in is right
      // behind the first and still before the quote in the second.
      std::size_t open_quote = text.find('"', element + 11);
      if (open_quote == std::string_view::npos) break;
      std::size_t close_quote = text.find('"', open_quote + 1);
      if (close_quote == std::string_view::npos) break;
      FolderEntry entry;
      // The order matters: "&#233;" decodes to C3 A9, which DecodeListingName would fold into the
      // single byte E9 in a marked name if it ran last.
      entry.name = DecodeXmlReferences(
          DecodeListingName(text.substr(open_quote + 1, close_quote - open_quote - 1)));
      // The attributes belong to this element only: stop at its end.
      std::size_t element_end = text.find('>', close_quote);
      // The cut keeps the start of the text, so positions found in `text` stay valid in
      // `attributes`.
      std::string_view attributes =
          text.substr(0, element_end == std::string_view::npos ? text.size() : element_end);
      std::size_t pos = close_quote + 1;
      while (pos < attributes.size() && IsSkippable(attributes[pos])) ++pos;
      ParseAttributes(attributes, pos, &entry);
      at = close_quote + 1;
      if (!filter.empty() && !FilterMatches(entry.name, filter)) continue;
      entry.is_folder = pass == 2 ? 1 : 0;
      list.push_back(std::move(entry));
    }
  }
  return list;
}

}  // namespace phonaria
