/*
 * Converts text to and from a form in which every byte is written as an equals sign and two hex
 * digits. Encoding goes from text to UTF-16 units, then to bytes, then to triplets, and decoding
 * runs the same steps backwards. Since units are encoded singly, a character above U+FFFF takes
 * six bytes where standard UTF-8 takes four.
 */
#include "formats/quoted_printable.h"

#include "formats/hex_digit.h"
#include "formats/text_encoding.h"

namespace phonaria {

namespace {

}  // namespace

std::string TextToUnitUtf8(std::string_view text) {
  std::string out;
  for (char16_t u : Utf8ToUtf16(text)) {
    unsigned v = u;
    if (v < 0x80) {
      out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
      // Example: U+00E9 gives 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | v >> 6));
      out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
      // Surrogate halves also come here: U+1F600 is the units D83D DE00 and becomes ED A0 BD ED B8
      // 80.
      out.push_back(static_cast<char>(0xE0 | v >> 12));
      out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
  }
  return out;
}

std::string UnitUtf8ToText(std::string_view bytes) {
  std::u16string units;
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
  while (i < bytes.size()) {
    unsigned b = at(i);
    unsigned v = 0;
    if (b < 0x80) {
      v = b;
      i += 1;
    } else if ((b & 0xE0) == 0xC0) {
      if (i + 2 > bytes.size()) break;
      v = (b & 0x1F) << 6 | (at(i + 1) & 0x3F);
      i += 2;
    } else if ((b & 0xF8) == 0xF0) {
      if (i + 4 > bytes.size()) break;
      v = (b & 0x07) << 18 | (at(i + 1) & 0x3F) << 12 | (at(i + 2) & 0x3F) << 6 | (at(i + 3) & 0x3F);
      i += 4;
      // Splits the code point into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving D83D
      // and DE00. Values outside this range become U+FFFD below.
      if (v >= 0x10000 && v <= 0x10FFFF) {
        v -= 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 | v >> 10));
        units.push_back(static_cast<char16_t>(0xDC00 | (v & 0x3FF)));
        continue;
      }
      v = 0xFFFD;
    } else {
      if (i + 3 > bytes.size()) break;
      v = (b & 0x0F) << 12 | (at(i + 1) & 0x3F) << 6 | (at(i + 2) & 0x3F);
      i += 3;
    }
    if (v != 0) units.push_back(static_cast<char16_t>(v));
  }
  return Utf16ToUtf8(units);
}

std::string EncodeQuotedUtf8(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : TextToUnitUtf8(text)) {
    auto b = static_cast<unsigned char>(c);
    out.push_back('=');
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

std::optional<std::string> DecodeQuotedUtf8(std::string_view text) {
  if (text.empty() || text[0] != '=') return std::nullopt;
  std::string bytes;
  // Stops quietly at the first incomplete triplet, so "=41=42x" gives "AB". A bad first triplet
  // such as "=zz" gives an empty text, not nullopt.
  for (std::size_t i = 0; i + 3 <= text.size() && text[i] == '='; i += 3) {
    int hi = HexDigitValue(text[i + 1]);
    int lo = HexDigitValue(text[i + 2]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<char>(hi << 4 | lo));
  }
  return UnitUtf8ToText(bytes);
}

}  // namespace phonaria
