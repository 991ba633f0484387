// The backup area "objects": the phone's numbered picture and melody slots (standby picture,
// screen saver, picture-browser slots, current ringtone), read with "^SBNR" as the pictures
// and ringtones pages read them, kept as held in objects/bitmap-<n>.bmp and melody-<n>.mid.
// Free slots write nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pages/backup/backup_session.h"
#include "phone/binary_objects.h"

namespace phonaria {

inline constexpr std::string_view kObjectsArea = "objects";

// What one read of a picture slot may bring: far above the phone's few kilobytes, so that a
// slot is kept whole, yet bounded against an answer that never ends.
inline constexpr std::size_t kBitmapSlotCapacity = std::size_t{1} << 20;

// One picture or melody slot and its place in the archive.
struct ObjectSlot {
  BinaryObjectKind kind = BinaryObjectKind::kBitmap;  // kBitmap or kMelody
  int index = 0;
  // "objects/bitmap-2.bmp", "objects/melody-0.mid"
  std::string ArchivePath() const;
  // "picture slot 2", "melody slot 0"
  std::string Label() const;
};

// The slot an archive path names (as ArchivePath writes it); nullopt for any other path.
std::optional<ObjectSlot> ObjectSlotOfPath(std::string_view path);

class ObjectsArea : public BackupArea {
 public:
  std::string_view name() const override { return kObjectsArea; }
  // Reads every slot the phone lists ("^SBNR=?") again (they are small, and the phone tells
  // no time for them); a file is written only when its bytes changed, and a slot found free
  // drops its file. A phone without the objects completes with nothing.
  AreaResult Run(BackupSession& session) override;
};

}  // namespace phonaria
