/*
 * Turns a text file into numbered, linked page files for a phone browser. The source is decoded to
 * UTF-8, joined into lines separated by CR, optionally wrapped, and then cut into decks by
 * EncodeEbookDeck, which reports how many bytes it used so that the caller can continue from
 * there. CR is the sole line mark after joining, and the later steps depend on that.
 * BuildEbookDecks pages text in memory; MakeEbookFromFile runs the whole chain and writes each
 * deck as it is made.
 */
#include "formats/ebook_maker.h"

#include <cstdio>

#include "formats/byte_view.h"
#include "formats/image_file_io.h"
#include "formats/text_encoding.h"

namespace phonaria {
namespace {

// A page's deck must stay below the phone browser's 1400-byte limit.
constexpr int kDeckLimit = 1400;
constexpr int kDeckReserve = 40;
// The text source is read whole; larger files are refused as unreadable.
constexpr std::size_t kMaxSourceBytes = std::size_t{512} << 20;

bool IsTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Bytes of the UTF-8 sequence that starts with this byte (1 for ASCII and stray bytes).
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 3;
}

void AppendLink(std::string& deck, std::string_view base_name, int page, std::string_view label) {
  char number[16];
  std::snprintf(number, sizeof number, "_%03i.wml", page);
  deck += "\xDC\x4A\x03";
  deck += base_name;
  deck += number;
  // This literal starts with a zero byte, so its length must be given; += would see an empty
  // string. The other literals with zero bytes need the same care.
  deck.append("\x00\x01\x03", 3);
  deck += label;
  deck.append("\x00\x01", 2);
}

}  // namespace

// UTF-8 is tried first, so plain ASCII passes through unchanged; the byte-order mark is itself
// valid UTF-8 and is removed only on this path.
std::string EbookSourceToUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return std::string(bytes);
  }
  return GbkToUtf8(bytes);
}

// Blank lines vanish and a CR stands only between kept lines: "a \r\n\r\nb" becomes "a\rb".
// Leading blanks of a line are kept.
std::string JoinEbookLines(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    std::size_t end = utf8.find('\n');
    std::string_view line = utf8.substr(0, end);
    utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
    while (!line.empty() && IsTrailingSpace(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;
    if (!out.empty()) out += '\r';
    // A zero byte would end the deck's inline string early and turn the rest of the
    // text into markup tokens, so it is left out.
    for (char c : line) {
      if (c != '\0') out += c;
    }
  }
  return out;
}

std::string ApplyEbookLineLimit(std::string_view text, int limit) {
  if (limit < 1 || limit > kMaxEbookLineLimit) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  int column = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead == '\r') {
      // After a forced break the column is already 0, so the line's own CR is dropped; otherwise a
      // line that exactly fills the width would be followed by an empty one.
      if (column != 0) out += '\r';
      column = 0;
      ++i;
      continue;
    }
    std::size_t len = std::min(SequenceLength(lead), text.size() - i);
    out.append(text.substr(i, len));
    i += len;
    // The limit counts wide characters, each worth two columns. With a limit of 10 a line takes 20
    // ASCII or 10 wide characters; a wide one after 19 ASCII characters still fits in and brings
    // the column to 21.
    column += lead < 0x80 ? 1 : 2;
    if (column >= 2 * limit) {
      out += '\r';
      column = 0;
    }
  }
  // A break forced after the last character would only announce a page that never comes.
  while (!out.empty() && out.back() == '\r') out.pop_back();
  return out;
}

// Gives the bytes of page text that fit beside the markup. The name counts twice, for the NEXT and
// PREV links. For "book" and page 2, n is 4 + 9 = 13 and m is 3, so the budget is 1400 - 40 - 26 -
// 3 - 4 = 1327. A change to the markup or the labels in EncodeEbookDeck has to be reflected here.
int EbookTextBudget(std::string_view base_name_utf8, int page) {
  char number[16];
  int n = static_cast<int>(base_name_utf8.size()) + std::snprintf(number, sizeof number, "_%04i.wml", page);
  int m = std::snprintf(number, sizeof number, " P%i", page);
  return kDeckLimit - kDeckReserve - 2 * n - m - 4;
}

std::size_t EncodeEbookDeck(std::string_view rest, std::string_view base_name_utf8, int page, std::string& deck) {
  deck.assign("\x01\x04\x6A\x00\x7F\x67\x60\x03", 8);
  const int budget = EbookTextBudget(base_name_utf8, page);
  int cost = 0;
  std::size_t taken = 0;
  while (taken < rest.size()) {
    unsigned char lead = static_cast<unsigned char>(rest[taken]);
    if (lead == '\r') {
      deck.append("\x00\x26\x03", 3);
      cost += 3;
      ++taken;
    } else {
      std::size_t len = std::min(SequenceLength(lead), rest.size() - taken);
      deck.append(rest.substr(taken, len));
      cost += static_cast<int>(len);
      taken += len;
    }
    // Tested after the append, so the last character may overshoot the budget by a few bytes. It
    // also means that non-empty text loses at least one character per call, even with a very long
    // name, so the paging loops make progress.
    if (cost >= budget) break;
  }
  deck.append("\x00\x26", 2);
  // Trailing CRs do not count as more text. The paging loops skip CRs before starting a page, so a
  // NEXT link appears exactly when another page will follow.
  const bool more = rest.find_first_not_of('\r', taken) != std::string_view::npos;
  if (more) AppendLink(deck, base_name_utf8, page + 1, "NEXT");
  if (page > 1) {
    if (more) deck.append("\x03\x20\x00", 3);
    AppendLink(deck, base_name_utf8, page - 1, "PREV");
  }
  deck += '\x01';
  char label[16];
  std::snprintf(label, sizeof label, " P%i", page);
  deck += '\x03';
  deck += label;
  deck.append("\x00\x01\x01", 3);
  return taken;
}

std::vector<std::string> BuildEbookDecks(std::string_view text, std::string_view base_name_utf8) {
  std::vector<std::string> decks;
  std::size_t pos = 0;
  int page = 0;
  while (pos < text.size()) {
    if (text[pos] == '\r') {
      ++pos;
      continue;
    }
    ++page;
    std::string deck;
    pos += EncodeEbookDeck(text.substr(pos), base_name_utf8, page, deck);
    decks.push_back(std::move(deck));
  }
  return decks;
}

std::string EbookDeckFileName(std::string_view base_name, int page) {
  char number[16];
  std::snprintf(number, sizeof number, "_%03i.wmlc", page);
  return std::string(base_name) + number;
}

bool IsPlainAsciiName(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Reads, decodes and wraps before asking about the name, and writes nothing until that question is
// settled. An empty confirm_name counts as consent.
EbookMakeResult MakeEbookFromFile(const std::filesystem::path& text_file, int line_limit,
                                  const std::function<bool()>& confirm_name) {
  EbookMakeResult result;
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(text_file, bytes, kMaxSourceBytes)) {
    result.error = EbookMakeError::kUnreadable;
    return result;
  }
  std::string text = JoinEbookLines(
      EbookSourceToUtf8(TextOf(bytes)));
  bytes = {};
  if (text.empty()) {
    result.error = EbookMakeError::kEmpty;
    return result;
  }
  text = ApplyEbookLineLimit(text, line_limit);

  result.folder = text_file.parent_path();
  if (result.folder.empty()) result.folder = ".";
  // The base name is one path component (the text file's own name), so the page files
  // built from it can only land in the text's folder.
  std::string file_name = text_file.filename().string();
  // Only the last extension goes: "book.v2.txt" gives "book.v2", and a name without a dot is used
  // whole.
  std::size_t dot = file_name.rfind('.');
  result.base_name = dot == std::string::npos ? file_name : file_name.substr(0, dot);
  if (file_name.empty() || result.base_name.find('/') != std::string::npos ||
      result.base_name.find('\0') != std::string::npos) {
    result.error = EbookMakeError::kUnreadable;
    return result;
  }
  if (!IsPlainAsciiName(result.base_name) && confirm_name && !confirm_name()) {
    result.error = EbookMakeError::kNameDeclined;
    return result;
  }

  // Links inside the decks carry the name in UTF-8, while the file names keep the bytes of the
  // source file's name.
  const std::string base_utf8 = EbookSourceToUtf8(result.base_name);
  std::size_t pos = 0;
  std::string deck;
  while (pos < text.size()) {
    if (text[pos] == '\r') {
      ++pos;
      continue;
    }
    const int page = result.pages + 1;
    pos += EncodeEbookDeck(std::string_view(text).substr(pos), base_utf8, page, deck);
    if (!WriteFileBytes(result.folder / EbookDeckFileName(result.base_name, page), BytesOf(deck))) {
      result.error = EbookMakeError::kCreateFailed;
      return result;
    }
    // Updated after a successful write, so on kCreateFailed it tells how many pages were
    // completed; those files stay in the folder.
    result.pages = page;
  }
  return result;
}

}  // namespace phonaria
