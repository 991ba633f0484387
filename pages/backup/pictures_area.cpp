#include "pages/backup/pictures_area.h"

#include <set>
#include <vector>

#include "app/util/files.h"
#include "formats/byte_view.h"
#include "formats/media_kind.h"
#include "formats/png_writer.h"
#include "pages/backup/area_files.h"
#include "pages/backup/derived_sources.h"

namespace phonaria {

namespace {

// "Bitmap/logo.bmp" -> "Bitmap/logo" and ".bmp".
std::pair<std::string, std::string> SplitExtension(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  const std::size_t dot = relative.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return {relative, ""};
  return {relative.substr(0, dot), relative.substr(dot)};
}

}  // namespace

AreaResult PicturesArea::Run(BackupSession& session) {
  AreaResult result;
  const std::string area(name());
  const std::vector<DerivedSource> sources = DerivedSources(session.manifest);
  BackupStatus status;
  status.area = area;
  status.files_total = static_cast<int>(sources.size());
  if (session.progress) session.progress->AreaStarted(status);

  std::set<std::string> made, taken;
  for (const DerivedSource& source : sources) {
    if (session.Cancelled()) {
      result.outcome = AreaOutcome::kCancelled;
      return result;
    }
    const std::string source_file = session.folder + source.entry.path;
    // Only pictures get a place, so that a tune beside "logo.bmp" named "logo.mid" does not
    // push it aside; two pictures of one name in a folder keep their endings apart.
    const MediaKind kind = MediaKindOf(HeadOfFile(source_file));
    if (!IsPicture(kind)) continue;
    auto [stem, extension] = SplitExtension(source.relative);
    std::string target = area + "/" + stem + ".png";
    if (taken.count(target)) target = area + "/" + stem + extension + ".png";
    taken.insert(target);

    if (ArchiveHasWhole(session, target) && NoOlderThan(session.folder + target, source_file)) {
      made.insert(target);
      continue;
    }
    status.current = source.entry.path;
    if (session.progress) session.progress->Update(status);
    const std::optional<std::string> bytes = ReadFileCapped(source_file);
    const std::optional<std::vector<std::uint8_t>> png = bytes ? PictureAsPng(BytesOf(*bytes)) : std::nullopt;
    if (!png) {
      result.not_converted.push_back(source.entry.path);
    } else {
      made.insert(target);
      // Written again only when the bytes differ; the time then says it is current.
      if (ArchiveHolds(session, target, *png)) {
        MarkCurrent(session.folder + target);
      } else {
        ArchiveEntry entry;
        entry.area = area;
        entry.path = target;
        if (!WriteArchiveFile(session, std::move(entry), *png)) {
          result.outcome = AreaOutcome::kWriteFailed;
          return result;
        }
      }
    }
    ++status.files_done;
    status.current.clear();
    if (session.progress) session.progress->Update(status);
  }
  if (!DropOtherEntries(session, area, made)) {
    result.outcome = AreaOutcome::kWriteFailed;
    return result;
  }
  status.files_done = status.files_total;
  if (session.progress) session.progress->AreaFinished(status);
  return result;
}

}  // namespace phonaria
