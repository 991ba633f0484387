// The restore area "calendar": writes each entry the archive holds
// (calendar/entries/<n>.vcs) back to its slot the way the calendar page writes entries: a
// file of the phone's calendar folder, or the numbered "vcs" object on models without the
// file extension (as the link's identification, ReadModel, told).
#pragma once

#include "pages/backup/restore_session.h"

namespace phonaria {

class CalendarRestore : public RestoreArea {
 public:
  std::string_view name() const override { return "calendar"; }
  // Names each entry and what its slot holds now (its size).
  RestorePlan Plan(RestoreSession& session) override;
  RestoreAreaResult Run(RestoreSession& session, const RestorePlan& plan) override;
};

}  // namespace phonaria
