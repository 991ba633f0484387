/*
 * Works through a bulk download plan one file at a time and turns its running counts into the
 * Chinese texts shown to the user. BulkDownloadJob puts the settings' budget into the plan and
 * hands it to RunBulkDownloadIn, which ties the progress dialog to the two callbacks of
 * RunBulkDownload. That loop passes the files, from the page shown or from listing pages read in
 * turn, to DownloadOne. The spent budget and the counts are shared by the whole run, and a budget
 * limit returned for one file ends the job through stopped_at.
 */
#include "pages/media/gallery_download.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/progress_dialog.h"
#include "app/settings/settings.h"
#include "app/ui.h"
#include "app/util/byte_size.h"
#include "app/util/download.h"
#include "formats/media_kind.h"

namespace phonaria {

namespace fs = std::filesystem;

namespace {

// symlink_status does not follow links, so a link at `path` is not taken for a kept file. On
// failure file_size returns the largest value, which would pass the "> 0" test, so `ec` has to be
// looked at last.
bool NonEmptyFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec)) && fs::file_size(path, ec) > 0 && !ec;
}

// What a job has spent of its budget so far.
struct Spent {
  std::uint64_t bytes = 0;
  int files = 0;
};

// Kept when there already, else downloaded to a temporary name beside it and renamed once
// complete and of the plan's kind: a broken or refused download never leaves a file that a
// later run would keep. The limit of the budget that leaves no room for the file is
// returned instead of counting it; the file then never gets beyond what the budget has
// left.
std::optional<BudgetLimit> DownloadOne(const BulkDownloadPlan& plan, const GalleryFile& file, Spent& spent,
                                       DownloadCounts& counts) {
  // An entry without a name or address is an error before the budget is touched, so it costs
  // nothing and does not stop the job.
  if (!file.local_name || !file.address) {
    ++counts.errors;
    return std::nullopt;
  }
  const std::string path = plan.folder + *file.local_name;
  // Tested before the budget, so files already there are still counted as ignored once the budget
  // is used up; the job stops only at the next file that needs a download.
  if (NonEmptyFile(path)) {
    ++counts.ignored;
    return std::nullopt;
  }
  if (spent.files >= plan.budget.max_files) return BudgetLimit::kFiles;
  if (spent.bytes >= plan.budget.max_bytes) return BudgetLimit::kBytes;
  FetchLimits limits;
  // Cannot wrap below zero, since the test above has returned when spent.bytes reached the budget.
  // With 200 MiB allowed and 199.5 MiB spent, 512 KiB are left, and a plan limit of 1 MiB per file
  // is narrowed to that.
  const std::uint64_t left = plan.budget.max_bytes - spent.bytes;
  limits.max_bytes = static_cast<std::size_t>(std::min<std::uint64_t>(plan.max_bytes, left));
  // Counted before the request, so a failed or refused download uses up one of max_files too.
  ++spent.files;
  const FetchResult result = DownloadToFile(*file.address, path, limits, [&plan](std::string_view bytes) {
    return IsGalleryMedia(plan.media, bytes);
  });
  spent.bytes += result.body.size();
  // A file that is too large is a budget stop only when the budget had narrowed its limit: with
  // 512 KiB left of a 1 MiB file limit, a 700 KiB file ends the job and enters no count. Under the
  // full 1 MiB limit a 2 MiB file is just an error, and the job goes on.
  if (result) ++counts.downloaded;
  else if (result.error == FetchError::kTooLarge && limits.max_bytes < plan.max_bytes) return BudgetLimit::kBytes;
  else ++counts.errors;
  return std::nullopt;
}

// The percentage is cut, not rounded: 1 of 3 gives 33%. The test of n avoids a division by zero.
std::string ProgressText(int done, int n, std::string_view unit) {
  return "已完成 " + std::to_string(n > 0 ? done * 100 / n : 0) + "% " + std::to_string(done) + "/" +
         std::to_string(n) + std::string(unit);
}

}  // namespace

bool IsGalleryMedia(GalleryMedia media, std::string_view bytes) {
  const MediaKind kind = MediaKindOf(bytes);
  return media == GalleryMedia::kTunes ? kind == MediaKind::kMidi : IsPicture(kind);
}

DownloadBudget GalleryDownloadBudget() {
  const Settings& settings = Settings::Global();
  DownloadBudget budget;
  // Widened to 64 bits before the shift, since 2048 MB is already 2^31 bytes and would overflow an
  // int.
  if (const int mb = settings.GetInt("Gallery", "DownloadBudgetMB", 0); mb > 0)
    budget.max_bytes = static_cast<std::uint64_t>(mb) << 20;
  if (const int files = settings.GetInt("Gallery", "DownloadBudgetFiles", 0); files > 0) budget.max_files = files;
  return budget;
}

// The total is the sum of the three counts, so the file at which a budget stopped the job is not
// in it.
std::string TotalsText(const DownloadCounts& counts, std::string_view unit) {
  return "总计" + std::to_string(counts.downloaded + counts.ignored + counts.errors) + std::string(unit) + "(下载:" +
         std::to_string(counts.downloaded) + " 忽略:" + std::to_string(counts.ignored) +
         " 错误:" + std::to_string(counts.errors) + ")";
}

std::string BudgetStopText(BudgetLimit limit, const DownloadBudget& budget, std::string_view unit) {
  std::string what;
  switch (limit) {
    case BudgetLimit::kBytes: what = FormatByteSize(budget.max_bytes); break;
    case BudgetLimit::kFiles: what = std::to_string(budget.max_files) + std::string(unit); break;
    case BudgetLimit::kPages: what = std::to_string(kMaxDownloadPages) + "页"; break;
  }
  return "已达到下载上限(" + what + ")，下载已停止";
}

std::string DownloadEndText(const DownloadCounts& counts, const BulkDownloadPlan& plan) {
  const std::string totals = TotalsText(counts, plan.unit);
  // A cancelled job has no stopped_at, so it gets the plain totals like one that ran to its end.
  if (!counts.stopped_at) return totals;
  return BudgetStopText(*counts.stopped_at, plan.budget, plan.unit) + "，" + totals;
}

DownloadCounts RunBulkDownload(const BulkDownloadPlan& plan, const BulkDownloadReport& report) {
  DownloadCounts counts;
  Spent spent;
  std::error_code ec;
  // The error_code form reports a failure without throwing, and a folder that already exists is no
  // error.
  fs::create_directories(plan.folder, ec);
  // Both callbacks may be left empty; calling an empty std::function would throw.
  const auto stop = [&] { return report.cancelled && report.cancelled(); };
  const auto step = [&](int done, int n, std::string_view unit) {
    if (report.step) report.step(done, ProgressText(done, n, unit), TotalsText(counts, plan.unit));
  };
  // False when the budget stopped the job at this file.
  const auto download = [&](const GalleryFile& file) {
    // Assigned anew for each file, so a caller must leave its loop on false, or the next file
    // would overwrite the reason.
    counts.stopped_at = DownloadOne(plan, file, spent, counts);
    return !counts.stopped_at;
  };
  if (!plan.whole_category) {
    const int n = static_cast<int>(plan.page_files.size());
    int done = 0;
    for (const GalleryFile& file : plan.page_files) {
      // Cancelling is asked first, so no further download starts after it. A file that stops the
      // job reports no step.
      if (stop() || !download(file)) break;
      step(++done, n, plan.unit);
    }
    return counts;
  }
  for (int page = 1; page <= plan.pages && !counts.stopped_at && !stop(); ++page) {
    // Tested inside the loop instead of shortening it, so that the cut is reported: of 1200 pages
    // 1000 are read and page 1001 sets kPages, while exactly 1000 pages end normally. The byte
    // budget is tested here as well because reading a listing costs bytes.
    if (page > kMaxDownloadPages) counts.stopped_at = BudgetLimit::kPages;
    else if (spent.bytes >= plan.budget.max_bytes) counts.stopped_at = BudgetLimit::kBytes;
    if (counts.stopped_at) break;
    if (std::optional<GalleryPage> listing = plan.read_page ? plan.read_page(page) : std::nullopt) {
      // A listing is not limited to what the budget has left, so the sum may pass max_bytes;
      // DownloadOne's ">=" test catches that before it subtracts.
      spent.bytes += listing->bytes;
      for (const GalleryFile& file : listing->files)
        if (stop() || !download(file)) break;
    }
    // Reached for a skipped page and for one cut short as well, since the inner break leaves only
    // the file loop; the outer loop's condition then ends the job.
    step(page, plan.pages, "页");
  }
  return counts;
}

DownloadCounts RunBulkDownloadIn(ProgressDialog& dialog, const BulkDownloadPlan& plan) {
  // Must be the same count that RunBulkDownload steps through, or the positions would not fit the
  // range. The range ends at 1 at least, even for an empty page.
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
  // Done after the run, so that no later step replaces the notice. If the first file of a page
  // stopped the job, no step has run and the totals appear here for the first time.
  if (counts.stopped_at) {
    const std::string notice = BudgetStopText(*counts.stopped_at, plan.budget, plan.unit);
    dialog.SetText(ProgressDialog::kPath, notice);
    dialog.SetCaption(notice);
    dialog.SetText(ProgressDialog::kSummary, TotalsText(counts, plan.unit));
  }
  SetStatusText(DownloadEndText(counts, plan));
  return counts;
}

Reply BulkDownloadJob(BulkDownloadPlan plan) {
  plan.budget = GalleryDownloadBudget();
  // The task owns its plan by the move, so it does not depend on the caller's copy. The budget was
  // fixed when the task was made, not when it runs.
  return Reply::Job([plan = std::move(plan)](ProgressDialog& dialog) {
    RunBulkDownloadIn(dialog, plan);
    return Outcome::kKeep;
  });
}

}  // namespace phonaria
