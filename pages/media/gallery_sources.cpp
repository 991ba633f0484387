/*
 * Turns a row or source number into web addresses and local file names. Two constant tables give
 * the site, the listing pattern and the base path; the host is looked up in the settings at each
 * call, and no state is kept here. A listing address is the web host plus the pattern with its
 * page filled in. A file address is the web or image host, the base path and the listed path,
 * which must first pass AddressPathBelow. Download names are cut from the listed texts and go
 * through LocalNameFor.
 */
#include "pages/media/gallery_sources.h"

#include "app/settings/settings.h"
#include "app/util/safe_names.h"
#include "app/util/url.h"

namespace phonaria {

namespace {

// The second site lists its pictures by kind: the number after the first query name.
constexpr PictureRow kPictureRows_[kPictureRows] = {
    {1, "图片", "/vextra/download.asp?type=Logo&page=%i&count=10", "/vextra/logo/", false, "Logo"},
    {2, "西门子-待机图片", "/cgi-bin/sms/smspic.cgi?sp" "ec=6&type=0&sort=4&page=%i", "/sms/siemenslogo/", true, "最后一页"},
    {2, "西门子-屏保", "/cgi-bin/sms/smspic.cgi?sp" "ec=7&type=0&sort=4&page=%i", "/sms/siemensbmp/", true, "最后一页"},
    {2, "", "", "", false, ""},
    {2, "诺基亚-大待机图片", "/cgi-bin/sms/smspic.cgi?sp" "ec=2&type=0&sort=4&page=%i", "/sms/nokialarge/", true, "最后一页"},
    {2, "诺基亚-经典大图", "/cgi-bin/sms/smspic.cgi?sp" "ec=3&type=0&sort=4&page=%i", "/sms/nokiapic/", true, "最后一页"},
    {2, "诺基亚-手机屏保", "/cgi-bin/sms/smspic.cgi?sp" "ec=4&type=0&sort=4&page=%i", "/sms/nokiapic/", true, "最后一页"},
    {3, "西门子-待机图片", "/ems/2/0/hits/00011000%i.html", "/i/images/2/0/", true, "图片预览"},
    {3, "西门子-屏保", "/ems/2/3/hits/00011000%i.html", "/i/images/2/3/", true, "图片预览"},
    {3, "", "", "", false, ""},
    {3, "诺基亚-待机图片", "/ems/0/0/hits/00011000%i.html", "/i/images/0/0/", true, "图片预览"},
    {3, "诺基亚-大待机图片", "/ems/0/1/hits/00011000%i.html", "/i/images/0/1/", true, "图片预览"},
    {3, "诺基亚-屏保", "/ems/0/3/hits/00011000%i.html", "/i/images/0/3/", true, "图片预览"},
    {3, "诺基亚-经典大图", "/ems/0/6/hits/00011000%i.html", "/i/images/0/6/", true, "图片预览"},
    {4, "西门子专用LOGO", "/service/logogp_s.php?groupid=21&page=%i&orderby=active", "/logo/ntes/", true, "发送次数"},
    {5, "西门子-待机图片", "/index2.php?inc=2&type=30&order_by=Sum&page=%i", "/images/modpic/", false, "图片预览"},
    {6, "西门子-标准待机图", "/cgi-bin/sms/logo_list.cgi?cqtype=0&page=%i&fid=7", "/collect/logo/", false, "图片预览"},
    {6, "西门子-屏保", "/cgi-bin/sms/logo_list.cgi?cqtype=0&page=%i&fid=14", "/collect/logo/", false, "图片预览"},
};

// `site` is the number the settings use and differs from the source number: source 4 is site 5.
// The source number is the entry's place in the table, counted from 1.
struct RingtoneSource {
  int site;
  std::string_view listing;
  std::string_view base_path;
  bool on_image_host;
};
constexpr RingtoneSource kRingtoneSources_[kRingtoneSources] = {
    {1, "/vextra/download.asp?type=Ringtone&page=%i&count=15", "/vextra/ringtone/", false},
    {2, "/cgi-bin/sms/ringtone.cgi?type=0&sort=4&mode=3&page=%i", "/sms/midi/", true},
    {3, "/ems/2/8/hits/00011011%i.html", "/i/midi/2/", true},
    {5, "/index2.php?inc=3&type=25&order_by=Sum&page=%i", "/", false},
};

// Where the maker's server is when no setting names it: the help page's server.
constexpr std::string_view kDefaultMakerServer = "http://www.ostrelo.example";
// Indexed by site number. Entry 0 is no site, and entry 1 is not used as a default because
// SiteWebAddress takes that of site 1 from the Help section.
constexpr std::string_view kDefaultSites[] = {"", "", "http://sms.gallery-two.example", "http://gallery-three.example",
                                              "http://gallery-four.example", "http://gallery-five.example",
                                              "http://gallery-six.example"};

// The listing patterns and base paths begin with "/", so a slash left on the host would be
// doubled.
std::string WithoutTrailingSlash(std::string address) {
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

// Only the first "%i" is replaced, and a page below 1 is written as 1: "page=%i" with page 0 gives
// "page=1". A pattern without "%i" comes back unchanged.
std::string WithPage(std::string_view pattern, int page) {
  std::string address(pattern);
  if (const std::size_t at = address.find("%i"); at != std::string::npos)
    address.replace(at, 2, std::to_string(page < 1 ? 1 : page));
  return address;
}

// The characters that stand unescaped inside one part of a path. "/" and "%" are missing on
// purpose: AddressPathBelow lets them through itself. "?" and "#" are missing too, so they get
// escaped and cannot start a query or a fragment.
bool IsUnreservedOrSub(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

// The file name part of `path`: after its last "/" or "\".
std::string_view LastPart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Rows count from 1, the table from 0. The separators, rows 4 and 10, are returned like the
// others, so a caller has to look at the empty category before using one.
std::optional<PictureRow> PictureSourceRow(int row) {
  if (row < 1 || row > kPictureRows) return std::nullopt;
  return kPictureRows_[row - 1];
}

// These are row numbers counted from 1 in kPictureRows_, so inserting or moving a table row means
// changing them here as well.
std::optional<int> DirectPictureRow(int site) {
  switch (site) {
    case 1: return 1;
    case 4: return 15;
    case 5: return 16;
    default: return std::nullopt;
  }
}

std::string_view PictureSiteName(int site) {
  static constexpr std::string_view kNames[] = {"本地", "主站", "新浪", "搜狐", "网易", "TOM", "119911"};
  return site >= 0 && site <= 6 ? kNames[site] : std::string_view();
}

// Indexed by source, not by site, so "TOM" is 4 here but 5 in PictureSiteName. The array needs one
// entry more than kRingtoneSources, as 0 is the local source.
std::string_view RingtoneSourceName(int source) {
  static constexpr std::string_view kNames[] = {"本地", "主站", "新浪", "搜狐", "TOM"};
  return source >= 0 && source <= kRingtoneSources ? kNames[source] : std::string_view();
}

std::string SiteWebAddress(int site) {
  if (site < 1 || site > 6) return {};
  const Settings& s = Settings::Global();
  const std::string key = "Site" + std::to_string(site);
  // Site 1 falls back on the Help section's Server setting and only then on the built-in address,
  // so moving the help server moves this site too unless Site1 is set.
  const std::string fallback =
      site == 1 ? s.GetString("Help", "Server", kDefaultMakerServer) : std::string(kDefaultSites[site]);
  return WithoutTrailingSlash(s.GetString("Gallery", key, fallback));
}

// The web address, itself read from the settings, is the fallback, so setting only SiteN moves the
// pictures' host along with it.
std::string SiteImageAddress(int site) {
  if (site < 1 || site > 6) return {};
  return WithoutTrailingSlash(
      Settings::Global().GetString("Gallery", "Site" + std::to_string(site) + "Images", SiteWebAddress(site)));
}

std::string MakerUploadAddress(std::string_view type) {
  return SiteWebAddress(1) + "/vextra/upload.asp?type=" + std::string(type);
}

std::string PictureListingAddress(const PictureRow& row, int page) {
  return SiteWebAddress(row.site) + WithPage(row.listing, page);
}

// An unknown source gives an empty address, whereas RingtoneAddress gives nullopt.
std::string RingtoneListingAddress(int source, int page) {
  if (source < 1 || source > kRingtoneSources) return {};
  const RingtoneSource& s = kRingtoneSources_[source - 1];
  return SiteWebAddress(s.site) + WithPage(s.listing, page);
}

std::string PictureBaseAddress(const PictureRow& row) {
  return (row.on_image_host ? SiteImageAddress(row.site) : SiteWebAddress(row.site)) + std::string(row.base_path);
}

// Works in two passes: the first escapes the whole path, the second checks the escaped text part
// by part. Checking the result rather than the input means the test sees what will be sent. "a
// b.bmp" becomes "a%20b.bmp", while "%2e%2e/x" is refused because its first part decodes to "..".
std::optional<std::string> AddressPathBelow(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : EscapeNonAscii(path)) {
    // "%" passes through so that the escapes EscapeNonAscii has just made, and those already in
    // the listing, are not escaped a second time.
    if (IsUnreservedOrSub(c) || c == '/' || c == '%') {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      // High half of the byte first, then the low half: a space, 0x20, becomes "%20". The unsigned
      // type keeps both indexes within 0 to 15.
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0x0F];
    }
  }
  // Every part, decoded as a server would, must stay a plain name inside the base.
  std::string_view rest = escaped;
  // Runs at least once, so an empty path counts as one empty part and is accepted; the address is
  // then the base itself.
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string part = DecodeAddressPart(rest.substr(0, slash));
    if (part == "." || part == "..") return std::nullopt;
    // The split was made at plain slashes, so a separator found here came from an escape such as
    // "%2F". `c` must stay unsigned: as negative values, bytes from 0x80 up would fall below 0x20
    // and be refused.
    for (unsigned char c : part)
      if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return escaped;
}

std::optional<std::string> PictureAddress(const PictureRow& row, const PictureItem& item) {
  // Site 1 items carry their own escaped path; the other sites use the path as listed. Both go
  // through the same check.
  std::optional<std::string> path = AddressPathBelow(row.site == 1 ? item.escaped_path : item.path);
  if (!path) return std::nullopt;
  return PictureBaseAddress(row) + *path;
}

std::optional<std::string> RingtoneAddress(int source, const RingtoneItem& item) {
  if (source < 1 || source > kRingtoneSources) return std::nullopt;
  const RingtoneSource& s = kRingtoneSources_[source - 1];
  // The comparisons are with the source number, not the site. For source 3 a file name "123" gives
  // "/i/midi/2/123.midi" after the host.
  std::optional<std::string> path =
      AddressPathBelow(source == 1 ? item.file_path : item.file_name + (source == 3 ? ".midi" : ".mid"));
  if (!path) return std::nullopt;
  return (s.on_image_host ? SiteImageAddress(s.site) : SiteWebAddress(s.site)) + std::string(s.base_path) + *path;
}

std::optional<std::string> PictureDownloadName(const PictureItem& item) { return LocalNameFor(LastPart(item.path)); }

// The directory is cut after the two texts are joined, so a separator in either one drops all
// before it: "12" and "a/b" give "b.mid". The last dot then cuts the extension: "12" and "song.v2"
// give "12-song.mid".
std::optional<std::string> RingtoneDownloadName(const RingtoneItem& item) {
  const std::string joined = item.file_name + "-" + item.name;
  std::string text(LastPart(joined));
  if (const std::size_t dot = text.rfind('.'); dot != std::string::npos) text.erase(dot);
  // Reached when the joined text ends in a separator or its only dot comes first; without this the
  // name would be a bare ".mid".
  if (text.empty()) return std::nullopt;
  return LocalNameFor(text + ".mid");
}

}  // namespace phonaria
