// The backup area "ringtones": every MIDI tune the archive holds in files/ and objects/,
// copied as held and named after its source ("ringtones/Ringing tone/Ring1.mid",
// "ringtones/objects/melody-0.mid"). Made from the archive alone; reads nothing from the phone.
#pragma once

#include "pages/backup/backup_session.h"

namespace phonaria {

class RingtonesArea : public BackupArea {
 public:
  std::string_view name() const override { return "ringtones"; }
  // A copy listed with its source's hash is kept without reading the source again.
  AreaResult Run(BackupSession& session) override;
};

}  // namespace phonaria
