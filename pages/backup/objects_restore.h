// The restore area "objects": writes each picture and melody slot the archive holds
// (objects/bitmap-<n>.bmp, melody-<n>.mid) back to its slot with "^SBNW", as the pictures
// and ringtones pages write them.
#pragma once

#include "pages/backup/restore_session.h"

namespace phonaria {

class ObjectsRestore : public RestoreArea {
 public:
  std::string_view name() const override { return "objects"; }
  // Names each slot and what it holds now (its size), read with "^SBNR".
  RestorePlan Plan(RestoreSession& session) override;
  RestoreAreaResult Run(RestoreSession& session, const RestorePlan& plan) override;
};

}  // namespace phonaria
