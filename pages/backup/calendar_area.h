// The backup area "calendar": the phone's calendar entries as it holds them
// (calendar/entries/<n>.vcs, n its slot), read as the calendar page reads them (files of the
// phone's calendar folder, or the numbered "vcs" objects on models without the file
// extension), and calendar/calendar.ics made from them by WriteICalendar.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pages/backup/backup_session.h"

namespace phonaria {

inline constexpr std::string_view kCalendarArea = "calendar";

// "calendar/entries/3.vcs" for slot 3, and back (nullopt for any other path).
std::string CalendarEntryPath(int slot);
std::optional<int> CalendarSlotOfPath(std::string_view path);

class CalendarArea : public BackupArea {
 public:
  std::string_view name() const override { return kCalendarArea; }
  // Files the archive holds with the size and time the phone lists are not read again
  // (objects carry neither and are read again; only changed bytes are written). The .ics is
  // rewritten only when its text changes: its stamp is the archive's first run.
  AreaResult Run(BackupSession& session) override;
};

}  // namespace phonaria
