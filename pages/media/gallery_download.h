// The bulk download of a gallery page or of a whole category into a local folder: files
// already there (not empty) are kept, every other one is downloaded whole or not at all,
// and the totals are counted as the progress dialog shows them.
#pragma once

#include <functional>
#include <optional>
#include <string>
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

struct DownloadCounts {
  int downloaded = 0;
  int ignored = 0;
  int errors = 0;
};

struct BulkDownloadPlan {
  std::string operation;  // "正在下载...": the dialog's first line
  std::string unit;       // "张" (pictures) or "首" (ringtones)
  std::string folder;     // the target folder, ending with "/"; created when missing
  std::size_t max_bytes = 1 << 20;
  bool whole_category = false;
  std::vector<GalleryFile> page_files;  // the page shown (a page's download)
  int pages = 0;                        // the category's pages (a whole category)
  // Page 1 .. `pages` read afresh; nullopt when it cannot be read (it is skipped).
  std::function<std::optional<std::vector<GalleryFile>>(int page)> read_page;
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

DownloadCounts RunBulkDownload(const BulkDownloadPlan& plan, const BulkDownloadReport& report);

// RunBulkDownload inside the progress dialog: its caption, operation text, range and
// controls; the totals go to the status bar at the end.
DownloadCounts RunBulkDownloadIn(ProgressDialog& dialog, const BulkDownloadPlan& plan);

// `plan` with the files of a gallery: those of the page shown (`shown`) and a reader of page
// 1 .. `pages` through `read_page` (nullopt: the page is skipped); `file_of` makes an item
// one file.
template <typename Item, typename FileOf, typename ReadPage>
BulkDownloadPlan WithGalleryPages(BulkDownloadPlan plan, const std::vector<Item>& shown, int pages, FileOf file_of,
                                  ReadPage read_page) {
  const auto files_of = [file_of](const std::vector<Item>& items) {
    std::vector<GalleryFile> files;
    for (const Item& item : items) files.push_back(file_of(item));
    return files;
  };
  plan.page_files = files_of(shown);
  plan.pages = pages;
  plan.read_page = [read_page, files_of](int page) -> std::optional<std::vector<GalleryFile>> {
    std::optional<Listing<Item>> listing = read_page(page);
    if (!listing) return std::nullopt;
    return files_of(listing->items);
  };
  return plan;
}

// The page's task that runs `plan` in the progress dialog; the page stays as it is.
Reply BulkDownloadJob(BulkDownloadPlan plan);

}  // namespace phonaria
