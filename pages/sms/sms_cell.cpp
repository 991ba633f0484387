/*
 * Builds one message's cell part by part. For each part the header elements are read first:
 * linked-message markers go straight into the HTML, while icons are collected, sorted by position
 * and then woven into the text. Positions count characters but the text is UTF-8, so they are
 * turned into byte offsets before the text is cut. Each cut piece is escaped on its own, which
 * keeps the icon tags out of the escaping.
 */
#include "pages/sms/sms_cell.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/kit/page_html.h"
#include "app/kit/pictures.h"

namespace phonaria {

namespace {

struct Icon {
  std::size_t position;  // characters of the part's text before it
  Picture picture;
};

// In UTF-8, bytes of the form 10xxxxxx continue a character; skipping them counts characters
// instead of bytes.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of the first `count` characters (UTF-8) of `text`, the whole text when shorter.
std::size_t CharOffset(std::string_view text, std::size_t count) {
  // In "a中b" the bytes start at 0, 1 and 4, so a count of 2 returns 4. A count of 3 or more
  // returns the size, 5.
  std::size_t offset = 0;
  for (std::size_t seen = 0; offset < text.size(); ++offset) {
    if (IsContinuationByte(text[offset])) continue;
    if (seen++ == count) return offset;
  }
  return text.size();
}

// Escaped text with "\r\n", "\r" and "\n" each as one "<br>".
void AppendText(std::string& html, std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t brk = text.find_first_of("\r\n", start);
    html += HtmlEscape(text.substr(start, brk == std::string_view::npos ? std::string_view::npos : brk - start));
    if (brk == std::string_view::npos) break;
    html += "<br>";
    // Steps over both bytes of CR LF, so the pair gives one "<br>" and not two.
    start = brk + (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n' ? 2 : 1);
  }
}

std::string IconTag(Picture picture) { return PictureTag(picture); }

}  // namespace

std::string MessageCellHtml(const SmsMessage& message) {
  std::string html;
  // Kept apart from `html` because the joins alone fill it: two empty parts produce "<br>", yet
  // the cell must still say there is nothing.
  bool any = false;
  for (std::size_t p = 0; p < message.parts.size(); ++p) {
    const std::string& text = message.parts[p].text;
    if (p > 0) html += "<br>";
    std::vector<Icon> icons;
    std::vector<Picture> appended;
    for (const UdhElement& e : message.ListUdhElements(p)) {
      switch (e.id) {
        // Linked-message elements with an 8-bit or a 16-bit reference number. Part 2 of 3 shows as
        // "2/3", ahead of the text.
        case 0x00:
        case 0x08:
          html += "<sup>" + std::to_string(e.c) + "/" + std::to_string(e.b) + "</sup>";
          any = true;
          break;
        case 0x0B:
        case 0x0C:
          icons.push_back({e.a, Picture::EmsSound});
          break;
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x10:
        case 0x11:
        case 0x12:
          icons.push_back({e.a, Picture::EmsPicture});
          break;
        case 0x18:
        case 0x19:
          icons.push_back({e.a, Picture::EmsObject});
          break;
        // These carry no text position that is used here, so their icons wait until after the
        // part's text.
        case 0x14:
        case 0x15:
          appended.push_back(Picture::EmsObject);
          break;
        default:
          break;
      }
    }
    std::stable_sort(icons.begin(), icons.end(), [](const Icon& a, const Icon& b) { return a.position < b.position; });
    std::size_t done = 0;  // bytes of the text written so far
    for (const Icon& icon : icons) {
      // `done` is the lower bound, so `at - done` cannot wrap below zero. For "abcd" with icons at
      // 2 and 9 the output is "ab", icon, "cd", icon.
      const std::size_t at = std::max(done, CharOffset(text, icon.position));
      AppendText(html, std::string_view(text).substr(done, at - done));
      html += IconTag(icon.picture);
      done = at;
    }
    AppendText(html, std::string_view(text).substr(done));
    for (Picture picture : appended) html += IconTag(picture);
    any = any || !text.empty() || !icons.empty() || !appended.empty();
  }
  return any ? html : "[无]";
}

}  // namespace phonaria
