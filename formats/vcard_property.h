// The property lookup shared by the contact and calendar text forms: the first
// line whose start equals the property name (ASCII case ignored) decides.
#pragma once

#include <string_view>

namespace phonaria {

// The parameter text that introduces a quoted UTF-8 value after ";".
inline constexpr std::string_view kQuotedUtf8Params = "CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";

struct PropertyLine {
  bool found = false;
  char after = '\0';      // the character right after the name: '\0', '\r', '\n', ':' or ';'
  std::string_view rest;  // after that character up to the end of the line (for ':' and ';')
};

// Looks `name` up in `text`. The first line starting with the name decides:
// when the next character is not the end, CR, LF, ":" or ";" the property is
// absent (a "NOTE:" line hides a later "N:" line). The value ends at the first
// CR or LF after the name, or at the end of the text.
PropertyLine FindProperty(std::string_view text, std::string_view name);

// ASCII case-insensitive comparisons.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

// The text up to its first NUL byte, as the readers see it.
std::string_view UpToNul(std::string_view text);

// True when a value may be written plain on its property line: ASCII without line breaks
// (they would start a new property) and without NUL (the readers stop at it). Other values
// are written quoted, where a NUL is left out on reading.
bool IsPlainAscii(std::string_view value);

}  // namespace phonaria
