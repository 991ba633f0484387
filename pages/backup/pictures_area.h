// The backup area "pictures": every picture the archive holds in files/ and objects/ also as
// PNG, named after its source ("pictures/Bitmap/logo.png", "pictures/objects/bitmap-1.png").
// Made from the archive alone; reads nothing from the phone.
#pragma once

#include "pages/backup/backup_session.h"

namespace phonaria {

class PicturesArea : public BackupArea {
 public:
  std::string_view name() const override { return "pictures"; }
  // A PNG written no earlier than its source is kept without converting again; a picture
  // that cannot be converted is named in `not_converted` and does not fail the area.
  AreaResult Run(BackupSession& session) override;
};

}  // namespace phonaria
