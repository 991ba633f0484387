/*
 * Turns a gallery row or ringtone source and a page number into a parsed listing. Both loaders
 * reject an unknown source before any download, build the address, fetch the page through
 * FetchListing and hand its text to the matching parser. A failure at any of these steps gives
 * nullopt, whereas a page without entries gives a listing that is merely empty.
 */
#include "pages/media/gallery_fetch.h"

#include "app/util/download.h"
#include "pages/media/gallery_sources.h"

namespace phonaria {

namespace {

// A listing page as downloaded: its text and its size.
struct ListingPage {
  std::string text;
  std::size_t bytes = 0;
};

// A listing page is a few tens of kilobytes; a server sending more is not a gallery.
std::optional<ListingPage> FetchListing(const std::string& address) {
  FetchLimits limits;
  limits.connect_timeout_ms = 10000;
  limits.transfer_timeout_ms = 30000;
  // 2 MiB, that is 2097152 bytes.
  limits.max_bytes = std::size_t{2} << 20;
  std::optional<std::string> bytes = FetchUrl(address, limits);
  if (!bytes) return std::nullopt;
  // The size is that of the raw download, not of the decoded text, because the bulk download
  // charges it to its byte budget.
  return ListingPage{ListingText(*bytes), bytes->size()};
}

}  // namespace

std::optional<PictureListing> FetchGalleryPage(int row, int page) {
  const std::optional<PictureRow> source = PictureSourceRow(row);
  if (!source || source->category.empty()) return std::nullopt;
  const std::optional<ListingPage> read = FetchListing(PictureListingAddress(*source, page));
  if (!read) return std::nullopt;
  const std::string base = PictureBaseAddress(*source);
  // The rule's marker and base address are views, so what they point into must live until the
  // parse returns; the items hold their own strings. The footer is read for page 0 only.
  PictureListing listing = ParsePictureListing({source->site, source->start_marker, base}, read->text, page == 0);
  // The parser knows only the text and leaves `bytes` at 0, so the size is filled in here.
  listing.bytes = read->bytes;
  return listing;
}

std::optional<RingtoneListing> FetchRingtonePage(int source, int page) {
  if (source < 1 || source > kRingtoneSources) return std::nullopt;
  const std::optional<ListingPage> read = FetchListing(RingtoneListingAddress(source, page));
  if (!read) return std::nullopt;
  RingtoneListing listing = ParseRingtoneListing(source, read->text, page == 0);
  listing.bytes = read->bytes;
  return listing;
}

}  // namespace phonaria
