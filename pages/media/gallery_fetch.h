// Reading one listing page of a gallery: downloaded to memory (capped, with time-outs),
// read as GBK text and cut into entries by the source's rules.
#pragma once

#include <optional>

#include "pages/media/gallery_listing.h"

namespace phonaria {

// Page `page` of picture row `row` (1 .. 18); page 0 is the first page and also reads the
// footer. nullopt when the page cannot be downloaded.
std::optional<PictureListing> FetchGalleryPage(int row, int page);
// The same for ringtone source `source` (1 .. 4).
std::optional<RingtoneListing> FetchRingtonePage(int source, int page);

}  // namespace phonaria
