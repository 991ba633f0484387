/*
 * Carries an area's planned items from the archive to a caller's write function, one at a time.
 * WritePlannedItems picks the items by their label in the plan, reads each through ReadListedFile
 * and sorts the result into written or refused, while ItemFigures reports to the optional progress
 * object.
 */
#include "pages/backup/restore_items.h"

#include <algorithm>

#include "app/util/files.h"
#include "pages/backup/archive_names.h"
#include "phone/phone_link.h"

namespace phonaria {

std::string SizedLabel(const std::string& label, long long bytes) {
  return label + " (" + std::to_string(bytes) + " bytes)";
}

std::optional<std::vector<std::uint8_t>> ReadListedFile(const RestoreSession& session, const std::string& path) {
  const ArchiveEntry* entry = session.manifest.Find(path);
  if (!entry || !IsPlainRelativePath(entry->path)) return std::nullopt;
  std::optional<std::string> text = ReadFileCapped(session.folder + entry->path);
  // A file cut short or grown since it was listed is rejected: 100 bytes read against 126 listed
  // gives nullopt. A file listed with 0 bytes comes back as an empty vector, not nullopt.
  if (!text || static_cast<long long>(text->size()) != entry->size) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool Planned(const RestorePlan& plan, const std::string& what) {
  // The match is on the exact text, so an area must build its labels the same way for the plan and
  // for the items it writes.
  return std::any_of(plan.items.begin(), plan.items.end(), [&](const RestoreItem& item) { return item.what == what; });
}

ItemFigures::ItemFigures(RestoreSession& session, std::string_view area, const RestorePlan& plan)
    : session_(session) {
  status_.area = std::string(area);
  status_.files_total = static_cast<int>(plan.items.size());
  for (const RestoreItem& item : plan.items) status_.bytes_total += item.bytes;
  if (session_.progress) session_.progress->AreaStarted(status_);
}

void ItemFigures::Next(const std::string& what, long long bytes) {
  // An item counts as done only when the next one starts. With items of 100 and 50 bytes,
  // bytes_done is 0 at the first Next, 100 at the second and 150 after Finished.
  if (writing_) {
    ++status_.files_done;
    status_.bytes_done += writing_bytes_;
  }
  writing_ = true;
  writing_bytes_ = bytes;
  status_.current = what;
  if (session_.progress) session_.progress->Update(status_);
}

void ItemFigures::Finished() {
  if (writing_) {
    ++status_.files_done;
    status_.bytes_done += writing_bytes_;
  }
  writing_ = false;
  status_.current.clear();
  if (session_.progress) session_.progress->AreaFinished(status_);
}

RestoreAreaResult WritePlannedItems(RestoreSession& session, const RestorePlan& plan, std::string_view area,
                                    const std::vector<ArchivedItem>& items,
                                    const std::function<bool(std::size_t, std::span<const std::uint8_t>)>& write,
                                    std::string_view refuse_all) {
  RestoreAreaResult result;
  ItemFigures figures(session, area, plan);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ArchivedItem& item = items[i];
    if (!Planned(plan, item.what)) continue;
    if (session.Cancelled()) {
      result.outcome = RestoreAreaOutcome::kCancelled;
      return result;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = ReadListedFile(session, item.path);
    // An empty file also ends the area, before the item is announced to the progress display.
    if (!bytes || bytes->empty()) {
      result.outcome = RestoreAreaOutcome::kArchiveUnreadable;
      return result;
    }
    figures.Next(item.what, static_cast<long long>(bytes->size()));
    if (!refuse_all.empty()) {
      // The file has been read by now, so an unreadable one ends the area even when all items are
      // to be refused.
      result.refused.push_back(item.what + ": " + std::string(refuse_all));
    } else if (write(i, *bytes)) {
      result.written.push_back(item.what);
    } else if (!session.link.IsOpen()) {
      // A failed write does not say why it failed; the link's state separates a lost phone from a
      // refusal of this one item.
      result.outcome = RestoreAreaOutcome::kLinkLost;
      return result;
    } else {
      result.refused.push_back(item.what + ": the phone refused it");
    }
  }
  figures.Finished();
  result.outcome = result.refused.empty() ? RestoreAreaOutcome::kComplete : RestoreAreaOutcome::kRefused;
  return result;
}

}  // namespace phonaria
