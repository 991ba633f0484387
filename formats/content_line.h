// The content lines of the exported vCard 3.0 and iCalendar files: text values
// cleaned and escaped, long lines folded. Everything is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace phonaria {

// The octets a folded line holds before its CR LF, the first line included.
inline constexpr std::size_t kContentLineOctets = 75;

// A program text made fit for a content line: invalid UTF-8 becomes U+FFFD,
// CR LF and a lone CR become LF, and control characters other than LF and TAB
// are dropped (no reader takes them raw).
std::string CleanContentText(std::string_view text);

// A text value with "\", ",", ";" escaped and each LF written as "\n"; the
// text is cleaned first.
std::string EscapeContentText(std::string_view text);

// One logical line (without CR LF) as folded lines, each ending in CR LF:
// at most kContentLineOctets octets each, continuation lines starting with a
// blank, never cutting a UTF-8 sequence.
std::string FoldContentLine(std::string_view line);

}  // namespace phonaria
