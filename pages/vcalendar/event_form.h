// The event dialog's form: what it shows and returns in its wire forms, and the rules that
// check the values the browser posts and apply them to an entry (pure functions, tested as a
// table).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "formats/calendar_entry.h"
#include "formats/date_time.h"

namespace phonaria {

// The repeat kind whose weekday boxes count.
inline constexpr int kWeekly = 2;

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

}  // namespace phonaria
