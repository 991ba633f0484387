// Conversions at the program's text boundaries. Inside the program all text is
// UTF-8; the "local code page" byte form of files and pages is GB18030 (a GBK
// superset), and the phone speaks UCS-2 / UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace phonaria {

// UTF-8 to GB18030 bytes. Invalid UTF-8 input bytes become '?'.
std::string Utf8ToGbk(std::string_view utf8);

// GB18030 bytes to UTF-8. Bytes that do not form a character become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// UTF-8 to UTF-16 code units (invalid bytes become U+FFFD) and back (lone surrogates become U+FFFD).
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Appends the UTF-8 form of one code point (invalid values become U+FFFD).
void AppendUtf8(std::string& out, char32_t code_point);

// Length of a text counted the way GBK counts characters on screen: one per
// character, which for the texts this program handles equals UTF-16 code units.
std::size_t CountGbkChars(std::string_view utf8);

// Orders two UTF-8 texts by their GB18030 bytes ("GBK order"): <0, 0, >0.
int CompareGbk(std::string_view a, std::string_view b);

}  // namespace phonaria
