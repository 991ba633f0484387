/*
 * Reads one page of a local folder and updates the list's position from a local page or a gallery
 * footer.
 */
#include "pages/media/media_paging.h"

#include <algorithm>

#include "pages/media/media_sources.h"

namespace phonaria {

LocalPage ReadLocalPage(const std::string& folder, std::span<const std::string_view> extensions, int page) {
  // The whole folder is listed for each page, so the total is current even if files came or went.
  std::vector<std::string> all = LocalMediaFiles(folder, extensions);
  return {PageSlice(all, page), static_cast<int>(all.size()), page};
}

void ListPosition::TakeLocalPage(const LocalPage& page) {
  total = page.total;
  pages = PageCountFor(total);
  current = page.current;
}

void ListPosition::TakeGalleryPage(const ListingFooter& footer, int page) {
  if (page == 0) {
    total = footer.total.value_or(0);
    pages = footer.pages.value_or(0);
  }
  current = std::max(1, page);
}

}  // namespace phonaria
