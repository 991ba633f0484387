/*
 * Reads, converts and cuts text byte by byte; no function keeps state between calls. The readers
 * of phone-side text share one path: QuotedUtf8ToText turns "=XX" triplets into bytes and hands
 * them to Utf8ToText, which decodes each sequence and writes it again through AppendUtf8.
 * TextToUtf8 goes the other way, and EscapeNonAscii works on the GBK form of the text.
 */
#include "app/util/text.h"

#include "formats/hex_digit.h"
#include "formats/text_encoding.h"

#include <cstdio>

namespace phonaria {

namespace {

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for stray bytes).
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return lead < 0xF8 ? 4 : 1;
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::size_t HexToBytes(std::string_view text, std::vector<std::uint8_t>* out) {
  std::size_t pairs = 0;
  // An odd last digit has no partner and is left out: "4A5" gives the one byte 0x4A.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexDigitValue(text[i]);
    int lo = HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    if (out) out->push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    ++pairs;
  }
  return pairs;
}

std::optional<std::string> Utf8ToText(std::string_view bytes) {
  // Lenient on purpose: phones write sloppy UTF-8, and the old readers accepted it.
  std::string text;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    unsigned char b = at(i);
    char32_t cp;
    if (b < 0x80) {
      cp = b;
      i += 1;
    } else if ((b & 0xE0) == 0xC0) {
      if (i + 2 > n) break;
      cp = (b & 0x1F) << 6 | (at(i + 1) & 0x3F);
      i += 2;
    } else if ((b & 0xF8) == 0xF0) {
      // Four-byte forms carry characters beyond the BMP; reading them as three
      // bytes would corrupt the text.
      if (i + 4 > n) break;
      cp = (b & 0x07) << 18 | (at(i + 1) & 0x3F) << 12 | (at(i + 2) & 0x3F) << 6 | (at(i + 3) & 0x3F);
      i += 4;
    } else {
      // Whatever matched no form above is read as three bytes: E5 85 AC gives 5 << 12 | 5 << 6 |
      // 0x2C, which is U+516C.
      if (i + 3 > n) break;
      cp = (b & 0x0F) << 12 | (at(i + 1) & 0x3F) << 6 | (at(i + 2) & 0x3F);
      i += 3;
    }
    if (cp == 0) break;  // the old texts were zero-terminated
    AppendUtf8(text, cp);
  }
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> QuotedUtf8ToText(std::string_view text) {
  if (text.empty() || text[0] != '=') return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i + 2 < text.size() && text[i] == '='; i += 3) {
    // The pair is read as a hexadecimal number (a non-digit ends it early).
    int value = 0;
    for (std::size_t k = 1; k <= 2; ++k) {
      int d = HexDigitValue(text[i + k]);
      if (d < 0) break;
      // "=4Z" gives 4, while "=ZZ" leaves 0, at which Utf8ToText stops.
      value = value * 16 + d;
    }
    bytes.push_back(static_cast<char>(value & 0xFF));
  }
  return Utf8ToText(bytes);
}

std::optional<std::string> TextToUtf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (IsValidUtf8(text)) return std::string(text);
  // Repair through UTF-16 so that what reaches the phone is well-formed.
  return Utf16ToUtf8(Utf8ToUtf16(text));
}

void AssignRange(const char* begin, const char* end, std::string& out) {
  // std::string::assign may not be given a null or backward range, so such input empties `out`
  // instead.
  if (!begin || !end || end < begin) {
    out.clear();
    return;
  }
  out.assign(begin, end);
}

void InsertAfterChars(std::string& text, std::size_t count, std::string_view insertion) {
  std::size_t pos = 0;
  std::size_t units = 0;
  while (pos < text.size() && units < count) {
    std::size_t len = SequenceLength(static_cast<unsigned char>(text[pos]));
    // A sequence cut off by the end must not push `pos` past the text, or insert would throw.
    if (pos + len > text.size()) len = text.size() - pos;
    // Four UTF-8 bytes are a surrogate pair in UTF-16 and count as two. With count 1 and such a
    // character first, the loop still takes all four bytes and inserts after them.
    units += len == 4 ? 2 : 1;
    pos += len;
  }
  text.insert(pos, insertion);
}

void EscapeNonAscii(std::string_view text, std::string& out) {
  const std::string bytes = Utf8ToGbk(text);
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    std::snprintf(buf, sizeof buf, "%%%02X", b);
    out += buf;
    // The second byte of a GBK pair can lie in the ASCII range, so it is escaped with its lead
    // byte whatever its value: 81 40 becomes "%81%40".
    if (i + 1 < bytes.size()) {
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(bytes[++i]));
      out += buf;
    }
  }
}

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // The result is a view into the storage behind `text` and must not outlive it.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace phonaria
