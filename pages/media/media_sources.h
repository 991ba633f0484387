// What the pictures and ringtones pages share: the files of a local folder in pages of 20,
// the page row of their link bar, item addresses, and the bytes behind an item's address
// (a local file, or a download).
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace phonaria {

inline constexpr int kItemsPerPage = 20;

// A media page's list source: its help text, nothing chosen, a local folder; the galleries
// are numbered from 1.
inline constexpr int kSourceHelp = -2;
inline constexpr int kSourceNone = -1;
inline constexpr int kSourceLocal = 0;

// The files of `folder` (ending with "/") whose extension is one of `extensions` (".bmp";
// letter case ignored), extension by extension in the order given and by name within one
// extension, so that a folder always pages the same way. Folders and links are left out.
std::vector<std::string> LocalMediaFiles(const std::string& folder, std::span<const std::string_view> extensions);

// How many pages `total` items fill (20 a page).
int PageCountFor(int total);
// The names of page `page` (from 1) of `all`.
std::vector<std::string> PageSlice(const std::vector<std::string>& all, int page);

// The page a "page=" argument ("first", "prev", "next", "last") leads to from `current` of
// `pages`; nullopt when it would not change the page, when there are no pages, or for any
// other argument.
std::optional<int> TurnPage(std::string_view which, int current, int pages);

// The second row of the link bar: "第%i/%i页&nbsp;", and with two or more pages a separator
// and 首页 上页 下页 末页 ("/" + key + "/page=first" ...), each a bare text when it would
// not change the page.
std::string PageRowHtml(std::string_view page_key, int current, int pages);

// The address of a local item: "file://" + its absolute path.
std::string LocalItemAddress(const std::string& folder, const std::string& name);
// The absolute path of a "file://" address; nullopt for any other address.
std::optional<std::string> LocalPathOf(std::string_view address);
// True when `address` is "file://" + `folder` + a plain name (no separator, not "." or "..").
bool IsFileOfFolder(std::string_view address, const std::string& folder);

// Whether the item at `address` may be sent from the list shown: from a gallery (`source`
// above 0) only the address of one of the `shown` rows (anything with an `address`), from the
// local folder (source 0) only a plain file of `folder`; from anything else nothing.
template <typename Row>
bool MaySendItem(std::string_view address, int source, const std::vector<Row>& shown, const std::string& folder) {
  if (source > kSourceLocal)
    return std::any_of(shown.begin(), shown.end(), [&](const Row& row) { return row.address == address; });
  return source == kSourceLocal && IsFileOfFolder(address, folder);
}

// The file title of an address (its last component without the extension), URL-decoded:
// what a phone file made from the address is called.
std::string AddressTitle(std::string_view address);

// The bytes behind an item's address: a local file read whole (never through a link), or a
// web address downloaded; nullopt when either fails or brings more than `max_bytes`.
std::optional<std::string> ItemBytes(const std::string& address, std::size_t max_bytes);

}  // namespace phonaria
