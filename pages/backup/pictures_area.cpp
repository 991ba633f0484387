#include "pages/backup/pictures_area.h"

#include <optional>
#include <set>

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
  const std::string area(name());
  std::set<std::string> taken;
  return MakeDerivedArea(session, area, [&](const DerivedSource& source) -> std::optional<DerivedCopy> {
    const std::string source_file = session.folder + source.entry.path;
    // Only pictures get a place, so that a tune beside "logo.bmp" named "logo.mid" does not
    // push it aside; two pictures of one name in a folder keep their endings apart.
    if (!IsPicture(MediaKindOf(HeadOfFile(source_file)))) return std::nullopt;
    auto [stem, extension] = SplitExtension(source.relative);
    std::string target = area + "/" + stem + ".png";
    if (taken.count(target)) target = area + "/" + stem + extension + ".png";
    taken.insert(target);
    const bool current = ArchiveHasWhole(session, target) && NoOlderThan(session.folder + target, source_file);
    return DerivedCopy{target, current, [](std::span<const std::uint8_t> bytes) { return PictureAsPng(bytes); }};
  });
}

}  // namespace phonaria
