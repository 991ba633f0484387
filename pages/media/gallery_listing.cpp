/*
 * Cuts entries and footer numbers out of gallery pages by searching for fixed markers, without
 * building any tree of the HTML. ListingText prepares the text; a parser then finds the start
 * marker and calls NextPicture or NextRingtone, which move a shared position forward, until one
 * finds no entry or the cap is reached. The footer is read last, and only if there were entries.
 * Searches are chained through Find and After, which hand npos on, so one test at the end of a
 * chain covers all its steps.
 */
#include "pages/media/gallery_listing.h"

#include <array>

#include "formats/text_encoding.h"

namespace phonaria {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The position of `what` in `text` at or after `from`; npos when absent or `from` is.
std::size_t Find(std::string_view text, std::string_view what, std::size_t from) {
  // Lets a failed search be passed straight in as `from`, which keeps nested calls failing as a
  // whole.
  if (from == npos || from > text.size()) return npos;
  return text.find(what, from);
}

// The end of `what` found at or after `from`; npos when absent.
std::size_t After(std::string_view text, std::string_view what, std::size_t from) {
  const std::size_t at = Find(text, what, from);
  return at == npos ? npos : at + what.size();
}

std::string_view Trim(std::string_view s) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const std::size_t first = s.find_first_not_of(kBlank);
  // Text of blanks only has to leave here, since substr from npos would throw.
  if (first == npos) return {};
  return s.substr(first, s.find_last_not_of(kBlank) - first + 1);
}

// The maker's bracketed entry "[p0,p1,p2,p3,p4]" at or after `pos`: its five pieces (the
// last one takes any further commas) and the position of its "]"; nullopt when the next "["
// has no "]" after it or fewer than four commas before it.
struct Bracketed {
  std::array<std::string, 5> pieces;
  std::size_t close = 0;
};
std::optional<Bracketed> NextBracketed(std::string_view text, std::size_t pos) {
  const std::size_t open = Find(text, "[", pos);
  // npos + 1 wraps to 0 and would start the search again at the top of the text, so npos is handed
  // on unchanged. The same guard stands wherever an offset is added to a position not yet tested.
  const std::size_t close = Find(text, "]", open == npos ? npos : open + 1);
  if (close == npos) return std::nullopt;
  std::string_view inside = text.substr(open + 1, close - open - 1);
  Bracketed entry;
  entry.close = close;
  // Splits at the first four commas only: "[a,b,c,d,e,f]" gives a, b, c, d and "e,f".
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t comma = inside.find(',');
    if (comma == npos) return std::nullopt;
    entry.pieces[i] = std::string(inside.substr(0, comma));
    inside.remove_prefix(comma + 1);
  }
  entry.pieces[4] = std::string(inside);
  return entry;
}

// "Total:" n, then "Pages:" n after it (the maker's footer).
ListingFooter MakerFooter(std::string_view text, std::size_t from) {
  ListingFooter footer;
  const std::size_t total = After(text, "Total:", from);
  if (total == npos) return footer;
  // Once the label is found the total is set, to 0 if no digit follows it directly; unset means
  // that the label is missing.
  footer.total = ReadCount(text, total);
  if (const std::size_t pages = After(text, "Pages:", total); pages != npos) footer.pages = ReadCount(text, pages);
  return footer;
}

// "共" n, then the next "/" n.
ListingFooter SlashFooter(std::string_view text, std::size_t from) {
  ListingFooter footer;
  const std::size_t total = After(text, "共", from);
  if (total == npos) return footer;
  // "共120张 1/12页" gives a total of 120 and, after the next "/", 12 pages. Without a "/" the total
  // is still kept.
  footer.total = ReadCount(text, total);
  if (const std::size_t pages = After(text, "/", total); pages != npos) footer.pages = ReadCount(text, pages);
  return footer;
}

// "末页", or else "最后一页", then "1/" n.
ListingFooter LastPageFooter(std::string_view text, std::size_t from) {
  ListingFooter footer;
  std::size_t last = After(text, "末页", from);
  if (last == npos) last = After(text, "最后一页", from);
  // If neither label was found, `last` is npos and the pages stay unset. "末页 1/35" gives 35; this
  // footer has no total.
  if (const std::size_t pages = After(text, "1/", last); pages != npos) footer.pages = ReadCount(text, pages);
  return footer;
}

// "<b>1</b>", then the next "<b>" n.
ListingFooter BoldFooter(std::string_view text, std::size_t from) {
  ListingFooter footer;
  // In "<b>1</b>/<b>24</b>" the inner search ends at the "/", and the next "<b>" leads to 24.
  const std::size_t pages = After(text, "<b>", After(text, "<b>1</b>", from));
  if (pages != npos) footer.pages = ReadCount(text, pages);
  return footer;
}

// "共", the next ">" n; then "第" and the next "/" n.
ListingFooter CountFooter(std::string_view text, std::size_t from) {
  ListingFooter footer;
  const std::size_t total = After(text, ">", After(text, "共", from));
  if (total == npos) return footer;
  footer.total = ReadCount(text, total);
  // "第" is passed first so that the "/" of a closing tag is not taken: in "共<b>300</b>张 第1/15页"
  // the total is 300, the slash in "</b>" is skipped and the pages are 15.
  if (const std::size_t pages = After(text, "/", After(text, "第", total)); pages != npos)
    footer.pages = ReadCount(text, pages);
  return footer;
}

// Limits the page count alone: 12345 pages become 10000, while the total and an unset count stay
// as they are.
ListingFooter Capped(ListingFooter footer) {
  if (footer.pages && *footer.pages > kMaxGalleryPages) footer.pages = kMaxGalleryPages;
  return footer;
}

// One picture entry of a site at or after `pos`; on success `pos` moves to where the next
// search starts.
std::optional<PictureItem> NextPicture(const PictureRule& rule, std::string_view text, std::size_t& pos) {
  PictureItem item;
  if (rule.site == 1) {
    std::optional<Bracketed> entry = NextBracketed(text, pos);
    // An entry without a path ends the listing, since the caller stops at the first nullopt;
    // entries after it are not read.
    if (!entry || entry->pieces[1].empty()) return std::nullopt;
    item.title = std::move(entry->pieces[0]);
    item.path = std::move(entry->pieces[1]);
    // Reads item.path, because the piece it came from has been moved from.
    item.escaped_path = EscapeNonAscii(item.path);
    item.author = std::move(entry->pieces[2]);
    item.email = std::move(entry->pieces[3]);
    item.note = std::move(entry->pieces[4]);
    pos = entry->close;
    return item;
  }
  std::string_view prefix;
  std::string_view terminator;
  bool trim = true;
  // Sites 2 to 4 find their pictures by the row's base address, 5 and 6 by a fixed folder. The
  // path kept is what follows that prefix, up to the terminator; blanks around it are kept for 5
  // and 6.
  switch (rule.site) {
    case 2: prefix = rule.image_base, terminator = "\""; break;
    case 3: prefix = rule.image_base, terminator = ">"; break;
    case 4: prefix = rule.image_base, terminator = " "; break;
    case 5: prefix = "images/modpic/", terminator = "'", trim = false; break;
    case 6: prefix = "/collect/logo/", terminator = " ", trim = false; break;
    default: return std::nullopt;
  }
  // An empty prefix would match right after any "img src=" and take whatever stands there as a
  // path.
  if (prefix.empty()) return std::nullopt;
  // The prefix may come anywhere after "img src=", so images from other places are passed over.
  // For site 5, "<img src='images/modpic/a1.gif'>" gives "a1.gif".
  const std::size_t start = After(text, prefix, After(text, "img src=", pos));
  const std::size_t end = Find(text, terminator, start);
  if (end == npos) return std::nullopt;
  std::string_view path = text.substr(start, end - start);
  if (trim) path = Trim(path);
  if (path.empty()) return std::nullopt;
  item.path = std::string(path);
  pos = end;
  return item;
}

// One ringtone entry of a source at or after `pos`; `first` is true for a page's first.
std::optional<RingtoneItem> NextRingtone(int source, std::string_view text, std::size_t& pos, bool first) {
  RingtoneItem item;
  switch (source) {
    case 1: {
      std::optional<Bracketed> entry = NextBracketed(text, pos);
      if (!entry || entry->pieces[1].empty()) return std::nullopt;
      item.number = item.name = std::move(entry->pieces[0]);
      item.file_name = std::move(entry->pieces[1]);
      item.file_path = EscapeNonAscii(item.file_name);
      item.author = std::move(entry->pieces[2]);
      item.email = std::move(entry->pieces[3]);
      item.note = std::move(entry->pieces[4]);
      pos = entry->close;
      return item;
    }
    case 2: {
      std::size_t row = Find(text, "<tr", pos);
      // The first entry goes one "<tr" further; row + 3 steps over the one just found, which would
      // otherwise be found again.
      if (first) row = Find(text, "<tr", row == npos ? npos : row + 3);  // the header row
      // Passes the first "<td", finds the second and goes behind the end of its tag, so the name
      // is the text of the row's second cell.
      const std::size_t cell = After(text, ">", Find(text, "<td", After(text, "<td", row)));
      const std::size_t cell_end = Find(text, "<", cell);
      if (cell_end == npos) return std::nullopt;
      const std::size_t call = After(text, "javascript:perlisten(", cell_end);
      const std::size_t call_end = Find(text, ")", call);
      // A call without an argument ends the listing, as there would be no file name to download
      // by.
      if (call_end == npos || call_end == call) return std::nullopt;
      item.name = std::string(text.substr(cell, cell_end - cell));
      item.number = item.file_name = std::string(text.substr(call, call_end - call));
      pos = call_end + 1;
      return item;
    }
    case 3: {
      const std::size_t cell = After(text, ">", Find(text, "<td", Find(text, "<tr", pos)));
      const std::size_t cell_end = Find(text, "<", cell);
      if (cell_end == npos) return std::nullopt;
      const std::string_view raw = text.substr(cell, cell_end - cell);
      // A first cell that is blank marks the end of the entries.
      if (Trim(raw).empty()) return std::nullopt;
      const std::size_t name = After(text, ">", Find(text, "<td", cell_end));
      const std::size_t name_end = Find(text, "<", name);
      if (name_end == npos) return std::nullopt;
      item.number = std::string(raw);
      // The number keeps the cell's blanks as listed, but the file name is trimmed.
      item.file_name = std::string(Trim(raw));
      item.name = std::string(text.substr(name, name_end - name));
      pos = name_end;
      return item;
    }
    case 4: {
      const std::size_t cell = After(text, ">", Find(text, "<td", Find(text, "<tr", pos)));
      const std::size_t cell_end = Find(text, "<", cell);
      if (cell_end == npos) return std::nullopt;
      const std::size_t file = After(text, "Listen_Ring('", cell);
      const std::size_t file_end = Find(text, ".mid", file);
      // Steps over the four characters of ".mid" to the quote that closes the file argument; the
      // next two quotes enclose the name. "Listen_Ring('/12/a.mid','Song')" gives the file name
      // "12/a", without its extension, and the name "Song".
      const std::size_t closing = Find(text, "'", file_end == npos ? npos : file_end + 4);
      const std::size_t name = Find(text, "'", closing == npos ? npos : closing + 1);
      const std::size_t name_end = Find(text, "'", name == npos ? npos : name + 1);
      if (name_end == npos) return std::nullopt;
      std::string_view file_name = text.substr(file, file_end - file);
      // Drops a single leading slash of either kind; a name that was only that slash is then empty
      // and ends the listing.
      if (!file_name.empty() && (file_name.front() == '\\' || file_name.front() == '/')) file_name.remove_prefix(1);
      if (file_name.empty()) return std::nullopt;
      item.number = std::string(text.substr(cell, cell_end - cell));
      item.file_name = std::string(file_name);
      item.name = std::string(text.substr(name + 1, name_end - name - 1));
      pos = name_end;
      return item;
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::string ListingText(std::string_view bytes) {
  std::string joined;
  joined.reserve(bytes.size());
  // Joining the lines lets a marker broken over two of them match. It can be done before decoding
  // because the second byte of a GBK character is 0x40 or above, so no CR or LF is half a
  // character.
  for (char c : bytes)
    if (c != '\r' && c != '\n') joined += c;
  return GbkToUtf8(joined);
}

std::string EscapeNonAscii(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string gbk = Utf8ToGbk(text);
  std::string out;
  out.reserve(gbk.size() * 2);
  // The bytes must be unsigned: as a negative char, a byte from 0x80 up would pass the ASCII test.
  // "中" is D6 D0 in GBK and becomes "%D6%D0"; ASCII characters, blanks and "%" among them, pass
  // unchanged.
  for (unsigned char c : gbk) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

int ReadCount(std::string_view text, std::size_t pos) {
  int n = 0;
  // The limit is tested before multiplying, so n cannot overflow: (100000000 - 9) / 10 is 9999999,
  // and a larger n with one more digit goes straight to the cap. "123456789" reaches 12345678 and
  // then becomes 100000000. Blanks are not skipped, so " 12" reads as 0.
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    n = n > (kMaxGalleryCount - 9) / 10 ? kMaxGalleryCount : std::min(kMaxGalleryCount, n * 10 + (text[pos] - '0'));
  return n;
}

PictureListing ParsePictureListing(const PictureRule& rule, std::string_view text, bool read_footer) {
  PictureListing listing;
  // An empty marker would match at the start of any page; looking for \x01 instead leaves the
  // listing empty unless the text holds that character.
  std::size_t pos = Find(text, rule.start_marker.empty() ? std::string_view("\x01") : rule.start_marker, 0);
  if (pos == npos) return listing;
  while (listing.items.size() < kMaxListingEntries) {
    std::optional<PictureItem> item = NextPicture(rule, text, pos);
    if (!item) break;
    listing.items.push_back(std::move(*item));
  }
  if (!read_footer || listing.items.empty()) return listing;
  // The search starts where the last entry ended, so a "/" or a label inside the entries is not
  // taken for the footer.
  switch (rule.site) {
    case 1: listing.footer = MakerFooter(text, pos); break;
    case 2:
    case 5: listing.footer = SlashFooter(text, pos); break;
    case 3: listing.footer = LastPageFooter(text, pos); break;
    case 4: listing.footer = BoldFooter(text, pos); break;
    case 6: listing.footer = CountFooter(text, pos); break;
    default: break;
  }
  listing.footer = Capped(listing.footer);
  return listing;
}

RingtoneListing ParseRingtoneListing(int source, std::string_view text, bool read_footer) {
  // Indexed by source - 1, so the range test below must come before its use.
  static constexpr std::string_view kMarkers[] = {"Ringtone", "歌曲名称", "铃声名称", "铃声名称"};
  RingtoneListing listing;
  if (source < 1 || source > 4) return listing;
  const std::size_t start = Find(text, kMarkers[source - 1], 0);
  if (start == npos) return listing;
  std::size_t pos = start;
  while (listing.items.size() < kMaxListingEntries) {
    // The list is empty only until the first entry is stored, which is how source 2 knows when to
    // pass the extra row.
    std::optional<RingtoneItem> item = NextRingtone(source, text, pos, listing.items.empty());
    if (!item) break;
    listing.items.push_back(std::move(*item));
  }
  if (!read_footer || listing.items.empty()) return listing;
  switch (source) {
    // Sources 1, 2 and 4 search from the start marker, so numbers standing before or among the
    // entries are found too; source 3 searches only behind the last entry.
    case 1: listing.footer = MakerFooter(text, start); break;
    case 2:
    case 4: listing.footer = SlashFooter(text, start); break;
    case 3: listing.footer = LastPageFooter(text, pos); break;
    default: break;
  }
  listing.footer = Capped(listing.footer);
  return listing;
}

}  // namespace phonaria
