/*
 * Offers MakeDerivedArea a plain copy of each archived source whose leading bytes mark it as MIDI,
 * whatever its file name says.
 */
#include "pages/backup/ringtones_area.h"

#include <optional>
#include <vector>

#include "formats/media_kind.h"
#include "pages/backup/area_files.h"
#include "pages/backup/derived_sources.h"

namespace phonaria {

AreaResult RingtonesArea::Run(BackupSession& session) {
  const std::string area(name());
  return MakeDerivedArea(session, area, [&](const DerivedSource& source) -> std::optional<DerivedCopy> {
    if (MediaKindOf(HeadOfFile(session.folder + source.entry.path)) != MediaKind::kMidi) return std::nullopt;
    const std::string target = area + "/" + source.relative;
    // The copy is byte for byte, so its listed hash equals its source's until the source changes.
    // An unlisted copy, a differing hash or a copy that ArchiveHasWhole denies is made again.
    const ArchiveEntry* before = session.manifest.Find(target);
    const bool current = before && before->sha256 == source.entry.sha256 && ArchiveHasWhole(session, target);
    return DerivedCopy{target, current, [](std::span<const std::uint8_t> bytes) {
                         return std::optional<std::vector<std::uint8_t>>(std::in_place, bytes.begin(), bytes.end());
                       }};
  });
}

}  // namespace phonaria
