// Gallery listing pages as the sites send them (the first byte picks one of the six picture
// sites or four ringtone sources): whatever arrives, the parse ends, footers stay capped,
// every address made from an entry stays below its base and every local name is one
// plain name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/util/url.h"
#include "pages/media/gallery_listing.h"
#include "pages/media/gallery_sources.h"
#include "fuzz/fuzz_check.h"

namespace {

// The first byte chooses a picture or ringtone parser and the rest, passed through ListingText,
// becomes the page it parses. The footer is checked once per listing, then each entry's address
// part and download name. Absent footer numbers, addresses and names pass, since a refusal is a
// valid answer.
void CheckFooter(const phonaria::ListingFooter& footer) {
  if (footer.pages) Check(*footer.pages >= 0 && *footer.pages <= phonaria::kMaxGalleryPages);
  if (footer.total) Check(*footer.total >= 0 && *footer.total <= phonaria::kMaxGalleryCount);
}

void CheckBelow(const std::optional<std::string>& part) {
  if (!part) return;
  std::string_view rest = *part;
  for (;;) {
    const std::size_t slash = rest.find('/');
    // Split first, decode after: a slash that appears only through decoding then shows up inside a
    // part and fails below.
    const std::string decoded = phonaria::DecodeAddressPart(rest.substr(0, slash));
    Check(decoded != "." && decoded != "..");
    Check(decoded.find('/') == std::string::npos && decoded.find('\\') == std::string::npos);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
}

void CheckName(const std::optional<std::string>& name) {
  if (!name) return;
  Check(!name->empty() && *name != "." && *name != "..");
  Check(name->find('/') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // 0 to 5 are picture sites, 6 to 9 ringtone sources; a first byte of 17 gives 7, which is
  // ringtone source 2.
  const int which = data[0] % 10;
  const std::string text = phonaria::ListingText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (which < 6) {
    static constexpr std::string_view kMarkers[] = {"Logo", "最后一页", "图片预览", "发送次数", "图片预览", "图片预览"};
    // Rule numbers start at 1 while the marker table starts at 0.
    const phonaria::PictureRule rule{which + 1, kMarkers[which], "http://i.example/sms/siemenslogo/"};
    const phonaria::PictureListing listing = phonaria::ParsePictureListing(rule, text, true);
    // Besides the fixed cap, there can be no more entries than bytes of text, so each must use up
    // some input.
    Check(listing.items.size() <= text.size() && listing.items.size() <= phonaria::kMaxListingEntries);
    CheckFooter(listing.footer);
    for (const phonaria::PictureItem& item : listing.items) {
      Check(!item.path.empty());
      // Site 0 is checked through the entry's escaped path, the others through the plain one.
      CheckBelow(phonaria::AddressPathBelow(which == 0 ? item.escaped_path : item.path));
      CheckName(phonaria::PictureDownloadName(item));
    }
  } else {
    const int source = which - 5;
    const phonaria::RingtoneListing listing = phonaria::ParseRingtoneListing(source, text, true);
    Check(listing.items.size() <= text.size() && listing.items.size() <= phonaria::kMaxListingEntries);
    CheckFooter(listing.footer);
    for (const phonaria::RingtoneItem& item : listing.items) {
      Check(!item.file_name.empty());
      // Source 1 carries its own file path; for the others the address is built from the file
      // name, "tune" becoming "tune.mid".
      CheckBelow(phonaria::AddressPathBelow(source == 1 ? item.file_path : item.file_name + ".mid"));
      CheckName(phonaria::RingtoneDownloadName(item));
    }
  }
  return 0;
}
