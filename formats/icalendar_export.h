// The calendar export: iCalendar 2.0 in UTF-8, the form other calendars
// import (the phone's own entries are vCalendar 1.0 and stay with
// CalendarEntry). Written with libical.
#pragma once

#include <span>
#include <string>

#include "formats/calendar_entry.h"
#include "formats/date_time.h"

namespace phonaria {

// One .ics text with a VEVENT per entry, in the given order; `stampUtc` is
// the export's time (UTC, four-digit year), every event's DTSTAMP.
// - Times are the phone's wall-clock times and stay floating (no zone), as the
//   phone keeps them. DTSTART is left out when the start is not a date and
//   time in range; DTEND is left out unless it is later than the start.
// - UID: a hash of the entry's text form and its count among equal entries
//   before it, so the same entries exported again keep their UIDs.
// - SUMMARY is the description's first line, DESCRIPTION the whole of it.
// - RRULE: FREQ=DAILY, WEEKLY (BYDAY the chosen weekdays), MONTHLY, YEARLY.
// - CATEGORIES: the category's keyword ("MEETING", "PHONE CALL"...).
// - With the alarm on and a start, a VALARM that displays the summary, its
//   trigger the alarm's lead before the start ("-PT10M"; "PT0S" at the start).
// Entries that did not parse (valid false) hold nothing and are left out.
std::string WriteICalendar(std::span<const CalendarEntry> entries, const DateTime& stampUtc);

}  // namespace phonaria
