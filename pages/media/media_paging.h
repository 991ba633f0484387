// Where the pictures and ringtones pages stand in their list: a page of a local folder read
// on the worker thread, and the totals and page shown, taken from a local page or from a
// gallery page's footer.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/media/gallery_listing.h"

namespace phonaria {

// One page of a local folder's files and where it stands.
struct LocalPage {
  std::vector<std::string> names;
  int total = 0;    // the folder's files of the kind
  int current = 1;  // the page read (from 1)
};

// Page `page` (from 1) of the files of `folder` with one of `extensions` (LocalMediaFiles).
LocalPage ReadLocalPage(const std::string& folder, std::span<const std::string_view> extensions, int page);

struct ListPosition {
  int total = 0, pages = 0, current = 1;

  // Back to no list (a new source is being read).
  void Restart() { *this = ListPosition{}; }
  // A local page arrived: its totals, 20 a page.
  void TakeLocalPage(const LocalPage& page);
  // Gallery page `page` arrived (0: the first, whose footer gives the totals, each only when
  // found); a later page keeps the totals.
  void TakeGalleryPage(const ListingFooter& footer, int page);
};

// The page shown of a list: the files of a local folder or the items of a gallery (one of
// the two is empty) and where the page stands.
template <typename Item>
struct ShownPage {
  std::vector<std::string> names;
  std::vector<Item> items;
  ListPosition position;

  void Take(LocalPage page) {
    position.TakeLocalPage(page);
    names = std::move(page.names);
  }
  void Take(Listing<Item> listing, int page) {
    position.TakeGalleryPage(listing.footer, page);
    items = std::move(listing.items);
  }
};

}  // namespace phonaria
