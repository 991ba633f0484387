#include "pages/backup/restore_items.h"

#include <algorithm>

#include "app/util/files.h"
#include "pages/backup/archive_names.h"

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

}  // namespace phonaria
