#include "pages/media/gallery_fetch.h"

#include "app/util/download.h"
#include "pages/media/gallery_sources.h"

namespace phonaria {

namespace {

// A listing page is a few tens of kilobytes; a server sending more is not a gallery.
std::optional<std::string> FetchListing(const std::string& address) {
  FetchLimits limits;
  limits.connect_timeout_ms = 10000;
  limits.transfer_timeout_ms = 30000;
  limits.max_bytes = std::size_t{2} << 20;
  std::optional<std::string> bytes = FetchUrl(address, limits);
  if (!bytes) return std::nullopt;
  return ListingText(*bytes);
}

}  // namespace

std::optional<PictureListing> FetchGalleryPage(int row, int page) {
  const std::optional<PictureRow> source = PictureSourceRow(row);
  if (!source || source->category.empty()) return std::nullopt;
  const std::optional<std::string> text = FetchListing(PictureListingAddress(*source, page));
  if (!text) return std::nullopt;
  const std::string base = PictureBaseAddress(*source);
  return ParsePictureListing({source->site, source->start_marker, base}, *text, page == 0);
}

std::optional<RingtoneListing> FetchRingtonePage(int source, int page) {
  if (source < 1 || source > kRingtoneSources) return std::nullopt;
  const std::optional<std::string> text = FetchListing(RingtoneListingAddress(source, page));
  if (!text) return std::nullopt;
  return ParseRingtoneListing(source, *text, page == 0);
}

}  // namespace phonaria
