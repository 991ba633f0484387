// The web galleries of the pictures and ringtones pages: the 18 picture rows over six
// sites, the four ringtone sources, their addresses, and the sites' hosts, which are
// settings ([Gallery] Site1..Site6 the web address "http://host[:port]", Site1Images..
// Site6Images the image host, defaulting to the web address).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pages/media/gallery_listing.h"

namespace phonaria {

inline constexpr int kPictureRows = 18;
inline constexpr int kRingtoneSources = 4;

// One row of the picture sources; a row without a category is a menu separator.
struct PictureRow {
  int site = 0;
  std::string_view category;
  std::string_view listing;    // path and query on the site's web host; "%i" the page
  std::string_view base_path;  // of the pictures
  bool on_image_host = false;  // the pictures are on the site's image host
  std::string_view start_marker;
};

// Row 1 .. 18; nullopt for any other number.
std::optional<PictureRow> PictureSourceRow(int row);
// The row a site's link chooses directly (sites 1, 4, 5); nullopt for a site with a menu.
std::optional<int> DirectPictureRow(int site);
// The site names of texts and folders: 0 "本地", 1 "主站", 2 "新浪", 3 "搜狐", 4 "网易",
// 5 "TOM", 6 "119911"; the ringtone sources 1 .. 4 are sites 1, 2, 3 and 5.
std::string_view PictureSiteName(int site);
std::string_view RingtoneSourceName(int source);

// The configured addresses of a site (without a trailing "/").
std::string SiteWebAddress(int site);
std::string SiteImageAddress(int site);
// The maker's upload page for `type` ("logo", "ringtone") on site 1.
std::string MakerUploadAddress(std::string_view type);

// A listing page's address (page 0 counts as 1).
std::string PictureListingAddress(const PictureRow& row, int page);
std::string RingtoneListingAddress(int source, int page);
// Where a row's pictures are: the image host (or the web host) + the row's base path.
std::string PictureBaseAddress(const PictureRow& row);

// A picture's address (the maker's with its escaped path); nullopt when the listed path
// would leave the row's base (a "." or ".." part, an escaped separator, a control character).
std::optional<std::string> PictureAddress(const PictureRow& row, const PictureItem& item);
// A ringtone's address: the maker's file path, else the file name + ".mid" (source 3: ".midi").
std::optional<std::string> RingtoneAddress(int source, const RingtoneItem& item);

// `path` made part of an address below a base: characters that cannot stand in an address
// escaped (non-ASCII as GBK bytes, "%" kept as the escape it is); nullopt when a part of
// the path, decoded, is "." or "..", holds a separator or a control character.
std::optional<std::string> AddressPathBelow(std::string_view path);

// The local names a bulk download gives: a picture's is the file name and extension of
// its path; a ringtone's the file name, "-" and the name without directory or extension,
// followed by ".mid". Both are one plain name; nullopt when none can be made.
std::optional<std::string> PictureDownloadName(const PictureItem& item);
std::optional<std::string> RingtoneDownloadName(const RingtoneItem& item);

}  // namespace phonaria
