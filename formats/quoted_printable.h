// The quoted UTF-8 form of contact and calendar texts: every byte of a value's
// UTF-8 form written as "=%02X". The UTF-8 form is made per UTF-16 unit (one,
// two or three bytes each, surrogate halves encoded one by one), which is the
// form the phones read and write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

// The per-UTF-16-unit UTF-8 bytes of a program text.
std::string TextToUnitUtf8(std::string_view text);

// Decodes such bytes back into a program text: a byte below 0x80 is one unit,
// 110xxxxx starts a two-byte sequence, 11110xxx a four-byte one, any other
// byte from 0x80 up a three-byte one; a sequence cut off by the end ends the
// text. Surrogate pairs made of two three-byte forms are joined; lone halves
// become U+FFFD; NUL units are dropped.
std::string UnitUtf8ToText(std::string_view bytes);

// "=%02X" for every byte of TextToUnitUtf8(text), upper-case, no soft breaks.
std::string EncodeQuotedUtf8(std::string_view text);

// Reads the run of "=XX" triplets at the start of `text` (each next triplet
// exactly three characters after the previous; the run ends at the first
// position that is not a complete triplet) and decodes the bytes with
// UnitUtf8ToText. std::nullopt when `text` does not start with "=".
std::optional<std::string> DecodeQuotedUtf8(std::string_view text);

}  // namespace phonaria
