/*
 * Reads names and telephone numbers out of vCard text in one pass. The text is first unfolded into
 * logical lines, each of which is split at its first colon into a head and a value. BEGIN opens a
 * card at the back of the result, and the properties that follow fill that card until END. The
 * family part of N waits in a variable of its own and becomes the name only if FN gave none.
 */
#include "formats/vcard_numbers.h"

#include "formats/vcard_property.h"

namespace phonaria {

namespace {

// The logical lines: a line break followed by a blank or a tab continues the line before.
std::vector<std::string> UnfoldedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // CR LF counts as one break, and a lone CR or LF counts as one too.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    // Only the one blank that marks the fold is dropped, so "TEL:12", a break and " 34" join to
    // "TEL:1234", while further blanks belong to the value.
    if (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
      ++i;
      continue;
    }
    lines.push_back(std::move(line));
    line.clear();
  }
  // The last line may lack a break.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// "\n", "\N", "\,", "\;" and "\\" back to what they stand for, up to an unescaped `stop`.
std::string Unescaped(std::string_view value, char stop) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // An escaped stop never reaches this test, because the backslash branch consumes the character
    // after it: "Li\;Wei;An" with stop ';' gives "Li;Wei". A backslash at the very end is kept as
    // it is.
    if (c == stop) break;
    if (c != '\\' || i + 1 == value.size()) {
      out += c;
      continue;
    }
    const char next = value[++i];
    out += next == 'n' || next == 'N' ? '\n' : next;
  }
  return out;
}

}  // namespace

std::vector<VCardNumbers> ReadVCardNumbers(std::string_view text) {
  std::vector<VCardNumbers> cards;
  bool inside = false;
  std::string family;
  for (const std::string& line : UnfoldedLines(text)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view head = std::string_view(line).substr(0, colon);
    // Parameters are cut off, so "TEL;TYPE=CELL,VOICE" compares as "TEL"; without a semicolon the
    // whole head is the name.
    const std::string_view name = head.substr(0, head.find(';'));
    const std::string_view value = std::string_view(line).substr(colon + 1);
    if (EqualsIgnoreCase(name, "BEGIN") && EqualsIgnoreCase(value, "VCARD")) {
      cards.emplace_back();
      family.clear();
      // Set only after a card was added, so cards.back() exists in every branch that needs
      // `inside`.
      inside = true;
    } else if (!inside) {
      continue;
    } else if (EqualsIgnoreCase(name, "END") && EqualsIgnoreCase(value, "VCARD")) {
      // Deciding here rather than at N lets FN win whichever of the two comes first.
      if (cards.back().name.empty()) cards.back().name = family;
      inside = false;
    } else if (EqualsIgnoreCase(name, "FN")) {
      cards.back().name = Unescaped(value, '\0');
    } else if (EqualsIgnoreCase(name, "N")) {
      family = Unescaped(value, ';');
    } else if (EqualsIgnoreCase(name, "TEL")) {
      std::string number = Unescaped(value, '\0');
      if (!number.empty()) cards.back().numbers.push_back(std::move(number));
    }
  }
  // A text that stops before END still gets the fallback name for its last card.
  if (inside && cards.back().name.empty()) cards.back().name = family;
  return cards;
}

}  // namespace phonaria
