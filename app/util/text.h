// Small text helpers shared by the pages: ASCII test, hexadecimal reading,
// UTF-8 byte forms of the phone and of quoted-printable fields, character-wise
// insertion and percent-escaping of non-ASCII text for outside servers.
// Program text is UTF-8; "characters" are counted as the screen counts them
// (UTF-16 code units), and a character is never split.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phonaria {

// `text` as a whole decimal number of type T (a command's index or position, a form's field):
// nullopt when it is empty, holds anything after the digits, or is out of T's range.
template <typename T>
std::optional<T> WholeNumber(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// True when no byte of the text is 0x80 or above.
bool IsAscii(std::string_view text);

// Reads pairs of hexadecimal digits from the start while both characters of a
// pair are digits; appends one byte per pair to `out` when given. Returns the
// number of pairs read.
std::size_t HexToBytes(std::string_view text, std::vector<std::uint8_t>* out);

// Decodes phone-side UTF-8 leniently (continuation bytes are not checked; a
// sequence cut off by the end stops decoding) into program text. Values that
// are no character (lone surrogates) become U+FFFD. nullopt when nothing decodes.
std::optional<std::string> Utf8ToText(std::string_view bytes);

// "=E5=85=AC..." -> the text those UTF-8 bytes spell; nullopt when the text does
// not start with "=". Takes the run of "=XX" triplets from the start.
std::optional<std::string> QuotedUtf8ToText(std::string_view text);

// Program text -> the UTF-8 bytes written to phone-side fields. Invalid input
// bytes become U+FFFD. nullopt for an empty text.
std::optional<std::string> TextToUtf8(std::string_view text);

// `out` becomes the bytes from `begin` up to (not including) `end`.
void AssignRange(const char* begin, const char* end, std::string& out);

// Inserts `insertion` after the first `count` characters of `text` (fewer when
// the text is shorter). A character that would be cut in two is kept whole.
void InsertAfterChars(std::string& text, std::size_t count, std::string_view insertion);

// Appends `text` to `out` in the server's byte form (GB18030), every byte of
// 0x80 or above and the byte after it written as "%XX%XX"; a lone last high
// byte becomes one "%XX".
void EscapeNonAscii(std::string_view text, std::string& out);

// The text without leading and trailing blanks (space, tab, CR, LF).
std::string_view TrimBlanks(std::string_view text);

}  // namespace phonaria
