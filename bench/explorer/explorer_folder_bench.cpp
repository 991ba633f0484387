// A phone folder of 2,000 entries through the file manager: parsing the phone's
// listing, building the list pane's model (type names and icons looked up once per
// extension), writing the page, and reading the folder from a simulated phone over
// the serial path, unpaced and at the real 115200-baud line rate.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pages/explorer/explorer_view.h"
#include "pages/explorer/file_view.h"
#include "phone/folder_listing.h"
#include "phone/phone_link.h"
#include "bench/support/bench_phone.h"
#include "bench/support/bench_timing.h"
#include "sim/embedded.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEntries = 2000;
const char* const kExtensions[] = {".bmp", ".mid", ".txt", ".jpg", ".wav", ".amr", ".gif", ".vcf"};

std::string EntryName(int i) {
  std::string name = (i % 3 == 0 ? "图片" : "file") + std::to_string(i);
  return name + kExtensions[i % 8];
}

std::string Listing() {
  std::string xml = "<?xml version=\"1.0\"?>\r\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\r\n"
                    "<folder-listing version=\"1.0\">\r\n";
  for (int i = 0; i < kEntries; ++i) {
    if (i % 50 == 0) {
      xml += "<folder name=\"folder" + std::to_string(i) + "\" modified=\"20090928T140533\"/>\r\n";
      continue;
    }
    xml += "<file name=\"" + EntryName(i) + "\" size=\"" + std::to_string(1000 + i * 37) +
           "\" modified=\"20090928T140533\" user-perm=\"RWD\"/>\r\n";
  }
  return xml + "</folder-listing>\r\n";
}

using phonaria::bench::MedianMs;

// Reads a folder of the phone's files through the program's link; -1 on failure.
double ReadOverSerial(const fs::path& image, bool throttle, std::size_t* count) {
  phonaria::PhoneLink link;
  const auto phone = phonaria::bench::StartPhoneOn(link, image, throttle);
  if (!phone) return -1;
  auto t0 = Clock::now();
  std::optional<phonaria::FolderEntryList> entries;
  bool ok = link.ChangeFolder("\\Big", false) && (entries = link.ListFolder("", true));
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  link.Close(true);
  *count = entries ? entries->size() : 0;
  return ok ? ms : -1;
}

}  // namespace

int main() {
  const std::string xml = Listing();
  phonaria::FolderEntryList entries;
  double parse = MedianMs(30, [&] { entries = phonaria::ParseFolderListing(xml, "", true); });
  std::printf("listing of %zu entries (%zu bytes): parse median %.2f ms\n", entries.size(), xml.size(), parse);

  double first = MedianMs(1, [&] { (void)phonaria::PaneModel("\\Big", entries, 1).dump(); });
  double model = MedianMs(30, [&] { (void)phonaria::PaneModel("\\Big", entries, 1).dump(); });
  std::printf("list pane model + JSON: first %.2f ms (type look-ups), then median %.2f ms\n", first, model);

  const phonaria::PhoneMemory memory{1 << 20, 1 << 19};
  std::size_t html_bytes = 0;
  double html = MedianMs(30, [&] { html_bytes = phonaria::ExplorerPageHtml("\\Big", entries, memory, true).size(); });
  std::printf("page HTML (%zu bytes): median %.2f ms\n", html_bytes, html);

  // The same folder on a simulated phone.
  char pattern[] = "/tmp/explorer-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  const fs::path big = work / "image" / "files" / "Big";
  fs::create_directories(big);
  const char* source = std::getenv("PHONARIA_SOURCE_DIR");
  fs::copy_file(fs::path(source ? source : PHONARIA_SOURCE_DIR) / "sim/images/demo-s55/phone.ini", work / "image" / "phone.ini");
  for (int i = 0; i < kEntries; ++i) {
    if (i % 50 == 0) {
      fs::create_directories(big / ("folder" + std::to_string(i)));
      std::ofstream(big / ("folder" + std::to_string(i)) / ".keep");
    } else {
      std::ofstream(big / EntryName(i)) << 'x';
    }
  }
  std::size_t count = 0;
  double unpaced = ReadOverSerial(work / "image", false, &count);
  std::printf("read over the serial path, unpaced: %.0f ms (%zu entries)\n", unpaced, count);
  double paced = ReadOverSerial(work / "image", true, &count);
  // What the listing alone needs on the wire at 115200 baud (10 bits a byte), framing left out.
  double wire_ms = xml.size() * 10.0 / 115200 * 1000;
  std::printf("read over the serial path at 115200 baud: %.0f ms (%zu entries); listing bytes alone %.0f ms, ratio %.2f\n",
              paced, count, wire_ms, paced > 0 ? wire_ms / paced : 0.0);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return unpaced > 0 && paced > 0 ? 0 : 1;
}
