// The bulk download of a gallery page or of a whole category into a local folder: files
// already there (not empty) are kept, every other one is downloaded whole or not at all and
// saved only when its bytes are of the gallery's kind, the totals are counted as the
// progress dialog shows them, and the job stops cleanly at its budget.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/page_module.h"
#include "pages/media/gallery_listing.h"

namespace phonaria {

class ProgressDialog;

// One file of a gallery page: its local name inside the target folder and its address;
// either missing makes the file an error.
struct GalleryFile {
  std::optional<std::string> local_name;
  std::optional<std::string> address;
};

// One listing page of a whole category as the download reads it: its files and how many
// bytes reading it took.
struct GalleryPage {
  std::vector<GalleryFile> files;
  std::size_t bytes = 0;
};

// What a gallery holds: pictures (saved only when BMP, GIF or PNG, the pictures page's kinds)
// or ringtones (saved only when MIDI).
enum class GalleryMedia { kPictures, kTunes };

// True when `bytes` are a file of `media`, by their signature.
bool IsGalleryMedia(GalleryMedia media, std::string_view bytes);

// What one download job may spend: bytes (of the files downloaded, saved or not, and of
// the listing pages read) and files asked for (files already there cost nothing).
struct DownloadBudget {
  std::uint64_t max_bytes = std::uint64_t{200} << 20;
  int max_files = 5000;
};

// The budget of the settings: [Gallery] DownloadBudgetMB (default 200) and
// DownloadBudgetFiles (default 5000); a value below 1 or not a number is the default.
DownloadBudget GalleryDownloadBudget();

// A whole category is read for at most this many pages, whatever its footer claims.
inline constexpr int kMaxDownloadPages = 1000;

// Which limit ended a job before its end.
enum class BudgetLimit { kBytes, kFiles, kPages };

struct DownloadCounts {
  int downloaded = 0;
  int ignored = 0;
  int errors = 0;
  std::optional<BudgetLimit> stopped_at;  // the job stopped there; the file at hand is not counted
};

struct BulkDownloadPlan {
  std::string operation;  // "正在下载...": the dialog's first line
  std::string unit;       // "张" (pictures) or "首" (ringtones)
  std::string folder;     // the target folder, ending with "/"; created when missing
  std::size_t max_bytes = 1 << 20;  // of one file
  GalleryMedia media = GalleryMedia::kPictures;
  DownloadBudget budget;
  bool whole_category = false;
  std::vector<GalleryFile> page_files;  // the page shown (a page's download)
  int pages = 0;                        // the category's pages (a whole category)
  // Page 1 .. `pages` read afresh; nullopt when it cannot be read (it is skipped).
  std::function<std::optional<GalleryPage>(int page)> read_page;
};

// What the download reports as it goes: asked before every page and file whether to stop;
// told the progress position, its text and the totals text after every file (a page's
// download) or every page (a whole category).
struct BulkDownloadReport {
  std::function<bool()> cancelled;
  std::function<void(int position, const std::string& progress, const std::string& totals)> step;
};

// "总计%i<unit>(下载:%i 忽略:%i 错误:%i)".
std::string TotalsText(const DownloadCounts& counts, std::string_view unit);

// The notice of a job stopped at its budget: "已达到下载上限(<limit>)，下载已停止", the limit
// being the bytes ("200 MB", as FormatByteSize writes them), the files ("5000张") or the pages
// ("1000页").
std::string BudgetStopText(BudgetLimit limit, const DownloadBudget& budget, std::string_view unit);

// What the status bar says when a job has ended: its totals, after the budget's notice
// and "，" when the budget stopped it.
std::string DownloadEndText(const DownloadCounts& counts, const BulkDownloadPlan& plan);

DownloadCounts RunBulkDownload(const BulkDownloadPlan& plan, const BulkDownloadReport& report);

// RunBulkDownload inside the progress dialog: its caption, operation text, range and
// controls; the budget's notice in the dialog when it stopped the job; DownloadEndText to
// the status bar at the end.
DownloadCounts RunBulkDownloadIn(ProgressDialog& dialog, const BulkDownloadPlan& plan);

// `plan` with the files of a gallery: those of the page shown (`shown`) and a reader of page
// 1 .. `pages` through `read_page` (nullopt: the page is skipped); `file_of` makes an item
// one file. A gallery of PictureItem holds pictures, one of RingtoneItem tunes.
template <typename Item, typename FileOf, typename ReadPage>
BulkDownloadPlan WithGalleryPages(BulkDownloadPlan plan, const std::vector<Item>& shown, int pages, FileOf file_of,
                                  ReadPage read_page) {
  static_assert(std::is_same_v<Item, PictureItem> || std::is_same_v<Item, RingtoneItem>);
  const auto files_of = [file_of](const std::vector<Item>& items) {
    std::vector<GalleryFile> files;
    for (const Item& item : items) files.push_back(file_of(item));
    return files;
  };
  plan.media = std::is_same_v<Item, RingtoneItem> ? GalleryMedia::kTunes : GalleryMedia::kPictures;
  plan.page_files = files_of(shown);
  plan.pages = pages;
  plan.read_page = [read_page, files_of](int page) -> std::optional<GalleryPage> {
    std::optional<Listing<Item>> listing = read_page(page);
    if (!listing) return std::nullopt;
    return GalleryPage{files_of(listing->items), listing->bytes};
  };
  return plan;
}

// The page's task that runs `plan` with the budget of the settings in the progress dialog;
// the page stays as it is.
Reply BulkDownloadJob(BulkDownloadPlan plan);

}  // namespace phonaria
