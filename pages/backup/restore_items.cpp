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
  if (!text || static_cast<long long>(text->size()) != entry->size) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool Planned(const RestorePlan& plan, const std::string& what) {
  return std::any_of(plan.items.begin(), plan.items.end(), [&](const RestoreItem& item) { return item.what == what; });
}

RestoreAreaResult WritePlannedItems(RestoreSession& session, const RestorePlan& plan, std::string_view area,
                                    const std::vector<ArchivedItem>& items,
                                    const std::function<bool(std::size_t, std::span<const std::uint8_t>)>& write,
                                    std::string_view refuse_all) {
  RestoreAreaResult result;
  BackupStatus status;
  status.area = std::string(area);
  status.files_total = static_cast<int>(plan.items.size());
  for (const RestoreItem& item : plan.items) status.bytes_total += item.bytes;
  if (session.progress) session.progress->AreaStarted(status);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ArchivedItem& item = items[i];
    if (!Planned(plan, item.what)) continue;
    if (session.Cancelled()) {
      result.outcome = RestoreAreaOutcome::kCancelled;
      return result;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = ReadListedFile(session, item.path);
    if (!bytes || bytes->empty()) {
      result.outcome = RestoreAreaOutcome::kArchiveUnreadable;
      return result;
    }
    status.current = item.what;
    if (session.progress) session.progress->Update(status);
    if (!refuse_all.empty()) {
      result.refused.push_back(item.what + ": " + std::string(refuse_all));
    } else if (write(i, *bytes)) {
      result.written.push_back(item.what);
    } else if (!session.link.IsOpen()) {
      result.outcome = RestoreAreaOutcome::kLinkLost;
      return result;
    } else {
      result.refused.push_back(item.what + ": the phone refused it");
    }
    ++status.files_done;
    status.bytes_done += static_cast<long long>(bytes->size());
    status.current.clear();
    if (session.progress) session.progress->Update(status);
  }
  if (session.progress) session.progress->AreaFinished(status);
  result.outcome = result.refused.empty() ? RestoreAreaOutcome::kComplete : RestoreAreaOutcome::kRefused;
  return result;
}

}  // namespace phonaria
