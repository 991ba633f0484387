// The calendar's event dialog ("日程安排"): repeat and category lists, start and end date and
// time pickers, weekday boxes (enabled only for weekly repeat), description and alarm. The
// form's values and their checking are pure functions of their own (event_form.h).
#pragma once

#include <array>
#include <optional>

#include "formats/calendar_entry.h"
#include "pages/vcalendar/event_form.h"

namespace phonaria {

// Control ids the dialog shares with its browser drawing (and the browser tests).
enum EventControl : int {
  kCtlRepeat = 1006,
  kCtlCategory = 1007,
  kCtlStartTime = 1012,
  kCtlStartDate = 1013,
  kCtlDescription = 1015,
  kCtlEndTime = 1016,
  kCtlEndDate = 1017,
  kCtlAlarm = 1018,
  kCtlWeekGroup = 1037,
};
// The weekday boxes, Sunday to Saturday.
inline constexpr std::array<int, 7> kCtlWeekdays = {1038, 1040, 1043, 1044, 1041, 1042, 1039};

// Shows the dialog on `entry` (nullopt: a new one); the entry as saved, or nullopt when
// cancelled.
std::optional<CalendarEntry> EditEvent(std::optional<CalendarEntry> entry);

}  // namespace phonaria
