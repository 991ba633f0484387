#include "pages/backup/ringtones_area.h"

#include <set>
#include <vector>

#include "app/util/files.h"
#include "formats/byte_view.h"
#include "formats/media_kind.h"
#include "pages/backup/area_files.h"
#include "pages/backup/derived_sources.h"

namespace phonaria {

AreaResult RingtonesArea::Run(BackupSession& session) {
  AreaResult result;
  const std::string area(name());
  const std::vector<DerivedSource> sources = DerivedSources(session.manifest);
  BackupStatus status;
  status.area = area;
  status.files_total = static_cast<int>(sources.size());
  if (session.progress) session.progress->AreaStarted(status);

  std::set<std::string> copied;
  for (const DerivedSource& source : sources) {
    if (session.Cancelled()) {
      result.outcome = AreaOutcome::kCancelled;
      return result;
    }
    const std::string target = area + "/" + source.relative;
    const ArchiveEntry* before = session.manifest.Find(target);
    if (before && before->sha256 == source.entry.sha256 && ArchiveHasWhole(session, target)) {
      copied.insert(target);
      continue;
    }
    const std::string source_file = session.folder + source.entry.path;
    if (MediaKindOf(HeadOfFile(source_file)) != MediaKind::kMidi) continue;
    status.current = source.entry.path;
    if (session.progress) session.progress->Update(status);
    const std::optional<std::string> bytes = ReadFileCapped(source_file);
    if (!bytes) {
      result.not_converted.push_back(source.entry.path);
    } else {
      copied.insert(target);
      ArchiveEntry entry;
      entry.area = area;
      entry.path = target;
      if (!WriteArchiveFile(session, std::move(entry), BytesOf(*bytes))) {
        result.outcome = AreaOutcome::kWriteFailed;
        return result;
      }
    }
    ++status.files_done;
    status.current.clear();
    if (session.progress) session.progress->Update(status);
  }
  if (!DropOtherEntries(session, area, copied)) {
    result.outcome = AreaOutcome::kWriteFailed;
    return result;
  }
  status.files_done = status.files_total;
  if (session.progress) session.progress->AreaFinished(status);
  return result;
}

}  // namespace phonaria
