/*
 * Turns a compiled e-book deck into HTML. ReadEbookDeck maps the requested name to a file in the
 * folder, loads it and passes the bytes to DecodeEbookDeck. The decoder walks the tokens once,
 * using three flags to decide whether a string is page text, a link target or a link label. Page
 * text and links are collected separately, already escaped, and EbookReadHtml joins them behind
 * the deck's name.
 */
#include "formats/wbxml_deck_reader.h"

#include <algorithm>
#include <vector>

#include "formats/ascii_case.h"
#include "formats/byte_view.h"
#include "formats/image_file_io.h"
#include "formats/text_encoding.h"

namespace phonaria {
namespace {

// Tags are matched as whole bytes, WBXML flag bits included: 0xDC has both 0x80 (attributes) and
// 0x40 (content) set, 0x60 only 0x40, and 0x26 neither.
constexpr std::uint8_t kEnd = 0x01;
constexpr std::uint8_t kInlineString = 0x03;
constexpr std::uint8_t kBr = 0x26;
constexpr std::uint8_t kHref = 0x4A;
constexpr std::uint8_t kP = 0x60;
constexpr std::uint8_t kA = 0xDC;
// Decks are small; anything above this is not one.
constexpr std::size_t kMaxDeckBytes = std::size_t{16} << 20;

// Deck strings are UTF-8; bytes that do not form a character become U+FFFD.
std::string CleanUtf8(std::string_view bytes) {
  // The round trip through UTF-16 does the repair: decoding gives U+FFFD for each bad byte and
  // encoding writes it as three bytes, so 'A', 0xFF, 'B' becomes 'A', U+FFFD, 'B'.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

// Text shown as it stands: markup characters escaped, every blank kept visible.
void AppendShownText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case ' ': out += "&nbsp;"; break;
      default: out += c;
    }
  }
}

// Unlike AppendShownText, this leaves blanks as they are and escapes the apostrophe as well.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

// A link target as one URL path segment: everything but unreserved characters percent-encoded.
void AppendUrlSegment(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // A slash becomes "%2F", so the target stays a single segment, and a blank (0x20) becomes
    // "%20". Characters beyond ASCII are encoded byte by byte.
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

}  // namespace

std::optional<EbookDeckContent> DecodeEbookDeck(std::span<const std::uint8_t> deck) {
  if (deck.size() < 4) return std::nullopt;
  const std::size_t table_length = deck[3];
  const std::size_t table_start = 4;
  const std::size_t table_end = std::min(deck.size(), table_start + table_length);
  // With a table of 10 bytes the strings fill offsets 4 to 13 and the tokens start at 14. With an
  // empty table reading starts at the zero length byte itself, which matches no token and changes
  // nothing. A length beyond the deck puts `pos` past the end, and the loop does not run.
  std::size_t pos = table_length == 0 ? 3 : table_start + table_length;

  EbookDeckContent content;
  bool in_p = false;
  bool in_a = false;
  bool in_href = false;
  std::string target;
  std::string label;
  auto as_text = [&](std::size_t from, std::size_t to) {
    return TextOf(deck).substr(from, to - from);
  };

  while (pos < deck.size()) {
    const std::uint8_t token = deck[pos++];
    switch (token) {
      case kP:
        if (!in_a) in_p = true;
        break;
      case kA:
        in_a = true;
        target.clear();
        label.clear();
        break;
      case kHref:
        if (in_a) in_href = true;
        // kEnd closes a paragraph first, so `in_p` has to be off for the next end token to close
        // the attribute instead.
        in_p = false;
        break;
      case kBr:
        if (in_p) content.text += "<br>";
        break;
      case kInlineString: {
        std::size_t end = pos;
        while (end < deck.size() && deck[end] != 0) ++end;
        if (in_p || in_a || in_href) {
          std::string value = CleanUtf8(as_text(pos, end));
          if (in_a) {
            (in_href ? target : label) = std::move(value);
          } else {
            AppendShownText(content.text, value);
          }
        }
        // The string is skipped even when it is not used, otherwise its bytes would be read as
        // tokens. If the NUL is missing, `pos` lands one past the deck and the loop ends.
        pos = end + 1;
        break;
      }
      case 0x80:
      case 0x81:
      case 0x82:
      case 0x83: {
        if (pos >= deck.size()) break;
        // The offset counts from the table start, so offset 5 means deck byte 9. It is consumed
        // even when nothing is shown, or it would be taken for a token.
        const std::size_t offset = deck[pos++];
        if (in_p && !in_a && table_start + offset < table_end) {
          std::size_t from = table_start + offset;
          std::size_t end = from;
          while (end < table_end && deck[end] != 0) ++end;
          AppendShownText(content.text, CleanUtf8(as_text(from, end)));
        }
        break;
      }
      // An end token closes one state. For kA, kHref, "a.wml", end, "Next", end, the first end
      // closes the attribute, so "Next" becomes the label, and the second writes the link. An
      // anchor without a target writes nothing.
      case kEnd:
        if (in_p) {
          in_p = false;
        } else if (in_href) {
          in_href = false;
        } else if (in_a) {
          in_a = false;
          if (!target.empty()) {
            content.links += "<a href=\"/ebook/open=";
            AppendUrlSegment(content.links, target);
            content.links += "\">";
            AppendEscaped(content.links, label);
            content.links += "</a>&nbsp;";
          }
        }
        break;
      default:
        break;
    }
  }
  return content;
}

// Cuts at the last slash or backslash and keeps the case of the stem: "books/Story.WML" gives
// "Story.wmlc".
std::string EbookDeckFileFor(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string_view stem;
  if (EndsWithNoCase(name, ".wmlc")) {
    stem = name.substr(0, name.size() - 5);
  } else if (EndsWithNoCase(name, ".wml")) {
    stem = name.substr(0, name.size() - 4);
  } else {
    return {};
  }
  // The system ends a path at the first NUL, so such a name would open a different file from the
  // one checked here.
  if (stem.find('\0') != std::string_view::npos) return {};
  return std::string(stem) + ".wmlc";
}

// Gives nothing when the name has neither ending, the file cannot be read, or the deck is too
// short for a header. The content owns its strings, so it does not depend on `bytes`.
std::optional<EbookDeckContent> ReadEbookDeck(const std::filesystem::path& folder, std::string_view name) {
  std::string file = EbookDeckFileFor(name);
  if (file.empty()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(folder / file, bytes, kMaxDeckBytes)) return std::nullopt;
  return DecodeEbookDeck(bytes);
}

// Only the name is escaped here; links and text are already HTML, and escaping them again would
// show their markup to the reader.
std::string EbookReadHtml(std::string_view name, const EbookDeckContent& content) {
  std::string html;
  AppendEscaped(html, CleanUtf8(name));
  html += "&nbsp;";
  html += content.links;
  html += "<br><br>";
  html += content.text;
  return html;
}

}  // namespace phonaria
