// Reading one listing page of a gallery: downloaded to memory (capped, with time-outs),
// read as GBK text and cut into entries by the source's rules.
#pragma once

#include <optional>
#include <string>

#include "app/ui.h"

#include "pages/media/gallery_listing.h"

namespace phonaria {

// Page `page` of picture row `row` (1 .. 18); page 0 is the first page and also reads the
// footer; the listing's `bytes` are the page's downloaded size. nullopt when the page cannot
// be downloaded.
std::optional<PictureListing> FetchGalleryPage(int row, int page);
// The same for ringtone source `source` (1 .. 4).
std::optional<RingtoneListing> FetchRingtonePage(int source, int page);

// A page read by `read` (one of the above) with the status bar telling of it: "连接<site>中..."
// while it is read, then nothing, or "连接<site>失败" and an empty listing when it fails.
template <typename Read>
auto ReadListingWithStatus(const std::string& site, Read read) {
  SetStatusText("连接" + site + "中...");
  auto listing = read();
  SetStatusText(listing ? std::string() : "连接" + site + "失败");
  return listing.value_or(typename decltype(listing)::value_type{});
}

}  // namespace phonaria
