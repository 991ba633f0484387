/*
 * Prepares text for exported content lines in a fixed order: clean, escape, fold.
 * EscapeContentText does its own cleaning, while FoldContentLine neither cleans nor escapes, so it
 * must come last and receive a complete logical line.
 */
#include "formats/content_line.h"

#include "formats/text_encoding.h"

namespace phonaria {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string CleanContentText(std::string_view text) {
  // Valid text is copied as it is; only invalid text takes the round trip through UTF-16, which
  // replaces the bad bytes.
  const std::string valid = IsValidUtf8(text) ? std::string(text) : Utf16ToUtf8(Utf8ToUtf16(text));
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const char c = valid[i];
    if (c == '\r') {
      out += '\n';
      if (i + 1 < valid.size() && valid[i + 1] == '\n') ++i;
    } else if (c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
      if (c != 0x7F) out += c;
    }
  }
  return out;
}

std::string EscapeContentText(std::string_view text) {
  std::string out;
  for (char c : CleanContentText(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\n': out += "\\n"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string FoldContentLine(std::string_view line) {
  std::string out;
  std::size_t room = kContentLineOctets;
  while (line.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && IsContinuationByte(line[cut])) --cut;
    // A run of continuation bytes longer than a line is not UTF-8; cut it anyway.
    if (cut == 0) cut = room;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    // The blank that opens a continuation line counts towards its 75 octets, leaving 74 for text:
    // 200 ASCII octets split into 75, 74 and 51.
    room = kContentLineOctets - 1;
  }
  out.append(line);
  out += "\r\n";
  return out;
}

}  // namespace phonaria
