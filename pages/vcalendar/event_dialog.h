// The calendar's event dialog ("日程安排"): repeat and category lists, start and end date and
// time pickers, weekday boxes (enabled only for weekly repeat), description and alarm. The
// form's values and their checking are pure functions, so the rules are tested as a table.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "formats/calendar_entry.h"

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

// What the dialog shows and returns, in the dialog's wire forms: dates "yyyy-mm-dd", times
// "H:mm".
struct EventForm {
  int repeat = 0;
  int category = 2;
  std::string start_date, start_time, end_date, end_time;
  std::array<bool, 7> weekdays{};
  std::string description;
  bool alarm = true;
};

// The form for `entry` (nullopt: a new one) at local time `now`: a new entry, or a stored time
// that is not set or out of range, gets tomorrow's date at the current time.
EventForm EventFormFor(const std::optional<CalendarEntry>& entry, const DateTime& now);

// The form's values applied to `entry` (nullopt: a new valid entry with presence 0), or the
// text that refuses them: an unreadable date or time, and for a one-time entry an end before
// its start or a start already past. Weekly repeat with no day set gets Monday.
struct EventResult {
  std::optional<CalendarEntry> entry;
  std::string refusal;
};
EventResult ApplyEventForm(const EventForm& form, std::optional<CalendarEntry> entry, const DateTime& now);

// The local time now (four-digit year).
DateTime LocalNow();

// Shows the dialog on `entry` (nullopt: a new one); the entry as saved, or nullopt when
// cancelled.
std::optional<CalendarEntry> EditEvent(std::optional<CalendarEntry> entry);

}  // namespace phonaria
