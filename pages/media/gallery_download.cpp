#include "pages/media/gallery_download.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/progress_dialog.h"
#include "app/ui.h"
#include "app/util/download.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

bool NonEmptyFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec)) && fs::file_size(path, ec) > 0 && !ec;
}

// Kept when there already, else downloaded to a temporary name beside it and renamed once
// complete: a broken download never leaves a file that a later run would keep.
void DownloadOne(const BulkDownloadPlan& plan, const GalleryFile& file, DownloadCounts& counts) {
  if (!file.local_name || !file.address) {
    ++counts.errors;
    return;
  }
  const std::string path = plan.folder + *file.local_name;
  if (NonEmptyFile(path)) {
    ++counts.ignored;
    return;
  }
  FetchLimits limits;
  limits.max_bytes = plan.max_bytes;
  if (DownloadToFile(*file.address, path, limits)) ++counts.downloaded;
  else ++counts.errors;
}

std::string ProgressText(int done, int n, std::string_view unit) {
  return "已完成 " + std::to_string(n > 0 ? done * 100 / n : 0) + "% " + std::to_string(done) + "/" +
         std::to_string(n) + std::string(unit);
}

}  // namespace

std::string TotalsText(const DownloadCounts& counts, std::string_view unit) {
  return "总计" + std::to_string(counts.downloaded + counts.ignored + counts.errors) + std::string(unit) + "(下载:" +
         std::to_string(counts.downloaded) + " 忽略:" + std::to_string(counts.ignored) +
         " 错误:" + std::to_string(counts.errors) + ")";
}

DownloadCounts RunBulkDownload(const BulkDownloadPlan& plan, const BulkDownloadReport& report) {
  DownloadCounts counts;
  std::error_code ec;
  fs::create_directories(plan.folder, ec);
  const auto stop = [&] { return report.cancelled && report.cancelled(); };
  const auto step = [&](int done, int n, std::string_view unit) {
    if (report.step) report.step(done, ProgressText(done, n, unit), TotalsText(counts, plan.unit));
  };
  if (!plan.whole_category) {
    const int n = static_cast<int>(plan.page_files.size());
    int done = 0;
    for (const GalleryFile& file : plan.page_files) {
      if (stop()) break;
      DownloadOne(plan, file, counts);
      step(++done, n, plan.unit);
    }
    return counts;
  }
  for (int page = 1; page <= plan.pages && !stop(); ++page) {
    if (std::optional<std::vector<GalleryFile>> files = plan.read_page ? plan.read_page(page) : std::nullopt) {
      for (const GalleryFile& file : *files) {
        if (stop()) break;
        DownloadOne(plan, file, counts);
      }
    }
    step(page, plan.pages, "页");
  }
  return counts;
}

DownloadCounts RunBulkDownloadIn(ProgressDialog& dialog, const BulkDownloadPlan& plan) {
  const int n = plan.whole_category ? plan.pages : static_cast<int>(plan.page_files.size());
  dialog.SetCaption("正在下载...");
  dialog.SetText(ProgressDialog::kOperation, plan.operation);
  dialog.SetRange(ProgressDialog::kProgress, 1, n < 1 ? 1 : n);
  BulkDownloadReport report;
  report.cancelled = [&dialog] { return dialog.cancelled.load() != 0; };
  report.step = [&dialog](int position, const std::string& progress, const std::string& totals) {
    dialog.SetText(ProgressDialog::kPath, progress);
    dialog.SetCaption(progress);
    dialog.SetText(ProgressDialog::kSummary, totals);
    SetStatusText(totals);
    dialog.SetPos(ProgressDialog::kProgress, position);
  };
  const DownloadCounts counts = RunBulkDownload(plan, report);
  SetStatusText(TotalsText(counts, plan.unit));
  return counts;
}

Reply BulkDownloadJob(BulkDownloadPlan plan) {
  return Reply::Job([plan = std::move(plan)](ProgressDialog& dialog) {
    RunBulkDownloadIn(dialog, plan);
    return Outcome::kKeep;
  });
}

}  // namespace phonaria
