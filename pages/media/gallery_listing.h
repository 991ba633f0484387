// The listing pages of the web galleries: the page's bytes as text (read as GBK, lines
// joined), and the picture or ringtone entries cut out of it by each site's fixed markers,
// with the total and page count of its footer. Pure functions of the text: the pages are
// outside input, so every position is checked and every number saturates.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phonaria {

// One picture of a gallery page. The maker's listing fills every field; the other sites
// only the picture path.
struct PictureItem {
  std::string title = {};
  std::string path = {};          // as listed (decoded text)
  std::string escaped_path = {};  // the maker's: `path` with non-ASCII characters escaped
  std::string author = {};
  std::string email = {};
  std::string note = {};
};

// One ringtone of a gallery page. The maker's listing fills every field but the number
// (which is its name); the other sites the number, name and file name.
struct RingtoneItem {
  std::string number = {};
  std::string name = {};
  std::string file_name = {};
  std::string file_path = {};  // the maker's: the file name with non-ASCII characters escaped
  std::string author = {};
  std::string email = {};
  std::string note = {};
};

// The numbers of a page's footer: each set only when found.
struct ListingFooter {
  std::optional<int> total;
  std::optional<int> pages;
};

template <typename Item>
struct Listing {
  std::vector<Item> items;
  ListingFooter footer;
  std::size_t bytes = 0;  // the page's size as downloaded (0 when it was not)
};
using PictureListing = Listing<PictureItem>;
using RingtoneListing = Listing<RingtoneItem>;

// A footer may claim any number; a category is never read beyond this many pages.
inline constexpr int kMaxGalleryPages = 10000;
// A page lists tens of entries; one made of nothing but entries could name a hundred
// thousand. No more than this many are read from one page.
inline constexpr std::size_t kMaxListingEntries = 1000;
// Counts read from a page saturate here.
inline constexpr int kMaxGalleryCount = 100000000;

// The bytes of a listing page as the markers are matched against: GBK decoded to text, the
// lines joined without separators.
std::string ListingText(std::string_view bytes);

// `text` with every non-ASCII character written as its GBK bytes, each "%XX".
std::string EscapeNonAscii(std::string_view text);

// The leading decimal digits of `text` from `pos` (none: 0), saturating at kMaxGalleryCount.
int ReadCount(std::string_view text, std::size_t pos);

// What a picture site's rule needs besides the text: the row's start marker and, for the
// sites whose entries name it in full (2, 3, 4), the row's picture base address.
struct PictureRule {
  int site = 1;  // 1 .. 6
  std::string_view start_marker;
  std::string_view image_base;
};

// The pictures of a listing page (at most kMaxListingEntries); with `read_footer` (the first
// page) also its footer, when at least one entry was found.
PictureListing ParsePictureListing(const PictureRule& rule, std::string_view text, bool read_footer);

// The ringtones of a listing page of source 1 .. 4 (markers as the sources have them; at
// most kMaxListingEntries).
RingtoneListing ParseRingtoneListing(int source, std::string_view text, bool read_footer);

}  // namespace phonaria
