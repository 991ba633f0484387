/*
 * Lists a local folder's media files, cuts the list into pages and converts between files and the
 * addresses the page uses. LocalItemAddress and LocalPathOf are inverses for absolute folders:
 * neither escapes or decodes, so they must change together. ItemBytes reads an item from disk or
 * from the web, depending on its address.
 */
#include "pages/media/media_sources.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/kit/page_html.h"
#include "app/util/download.h"
#include "app/util/files.h"
#include "app/util/url.h"
#include "formats/ascii_case.h"

namespace phonaria {

namespace fs = std::filesystem;

// Files are grouped in the order of `extensions` and sorted by bytes within each group, so "b.bmp"
// precedes "a.gif" when ".bmp" comes first. A folder that cannot be opened gives an empty list, as
// errors end the loop without throwing.
std::vector<std::string> LocalMediaFiles(const std::string& folder, std::span<const std::string_view> extensions) {
  std::vector<std::vector<std::string>> by_extension(extensions.size());
  std::error_code ec;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    // Links are left out: the page shows and sends only the folder's own files.
    std::error_code entry_ec;
    // The link test comes first because is_regular_file follows links and would accept one that
    // points to a file.
    if (it->is_symlink(entry_ec) || !it->is_regular_file(entry_ec)) continue;
    const std::string name = it->path().filename().string();
    for (std::size_t i = 0; i < extensions.size(); ++i) {
      // The name must be longer than the extension, so a file called just ".bmp" is left out. The
      // break below keeps a name from being listed twice when two extensions match.
      if (name.size() > extensions[i].size() && EqualsNoCase(std::string_view(name).substr(name.size() - extensions[i].size()), extensions[i])) {
        by_extension[i].push_back(name);
        break;
      }
    }
  }
  std::vector<std::string> all;
  for (auto& names : by_extension) {
    std::sort(names.begin(), names.end());
    all.insert(all.end(), names.begin(), names.end());
  }
  return all;
}

// Rounds up: with 20 a page, 40 files make 2 pages and 41 make 3.
int PageCountFor(int total) { return total <= 0 ? 0 : (total + kItemsPerPage - 1) / kItemsPerPage; }

std::vector<std::string> PageSlice(const std::vector<std::string>& all, int page) {
  if (page < 1) return {};
  const std::size_t begin = static_cast<std::size_t>(page - 1) * kItemsPerPage;
  if (begin >= all.size()) return {};
  // The last page may be short: of 45 files, page 3 at 20 a page runs from index 40 up to 45.
  const std::size_t end = std::min(all.size(), begin + kItemsPerPage);
  return {all.begin() + static_cast<long>(begin), all.begin() + static_cast<long>(end)};
}

std::optional<int> TurnPage(std::string_view which, int current, int pages) {
  if (pages < 1) return std::nullopt;
  int page;
  if (which == "first") page = 1;
  else if (which == "prev") page = current - 1;
  else if (which == "next") page = current + 1;
  else if (which == "last") page = pages;
  else return std::nullopt;
  // "prev" on page 1 gives 0, is clamped back to 1 and so counts as no move.
  page = std::clamp(page, 1, pages);
  if (page == current) return std::nullopt;
  return page;
}

std::string PageRowHtml(std::string_view page_key, int current, int pages) {
  std::string html = "<tr><td nowrap></td><td nowrap align=\"right\">";
  html += "第" + std::to_string(current) + "/" + std::to_string(pages) + "页&nbsp;";
  if (pages >= 2) {
    html += LinkItemHtml(std::nullopt, std::nullopt, false);
    static constexpr std::pair<std::string_view, std::string_view> kItems[] = {
        {"first", "首页"}, {"prev", "上页"}, {"next", "下页"}, {"last", "末页"}};
    for (const auto& [which, text] : kItems) {
      // The same function decides the turn itself, so an entry is a link only if following it
      // would change the page.
      if (TurnPage(which, current, pages)) {
        html += LinkItemHtml(text, "/" + std::string(page_key) + "/page=" + std::string(which), false);
      } else {
        html += std::string(text) + "&nbsp;";
      }
    }
  }
  return html;
}

std::string LocalItemAddress(const std::string& folder, const std::string& name) { return "file://" + folder + name; }

std::optional<std::string> LocalPathOf(std::string_view address) {
  if (!address.starts_with("file:///")) return std::nullopt;
  return std::string(address.substr(7));
}

bool IsFileOfFolder(std::string_view address, const std::string& folder) {
  const std::optional<std::string> path = LocalPathOf(address);
  // The folder's final slash matters: without it "/pics" would also match "/pics2/a.bmp". The rest
  // must be a single name, so files in subfolders do not count.
  if (!path || folder.empty() || folder.back() != '/' || !path->starts_with(folder)) return false;
  const std::string_view name = std::string_view(*path).substr(folder.size());
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string AddressTitle(std::string_view address) {
  std::string_view name = address.substr(0, address.find_first_of("?#"));
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::string title;
  DecodeUrlPath(name, title);
  return title;
}

std::optional<std::string> ItemBytes(const std::string& address, std::size_t max_bytes) {
  if (std::optional<std::string> path = LocalPathOf(address)) {
    std::error_code ec;
    // symlink_status does not follow links, so a link is refused here just as LocalMediaFiles
    // leaves it out; a missing file is refused too.
    if (!fs::is_regular_file(fs::symlink_status(*path, ec))) return std::nullopt;
    return ReadFileCapped(*path, max_bytes);
  }
  FetchLimits limits;
  limits.max_bytes = max_bytes;
  return FetchUrl(address, limits);
}

}  // namespace phonaria
