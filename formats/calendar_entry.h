// One appointment and its vCalendar 1.0 text form. The description is UTF-8;
// the text form is the file's bytes (a plain non-ASCII description from
// another writer is read as GB18030).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "formats/contact_record.h"  // presence bits InLocal / OnPhone
#include "formats/date_time.h"

namespace phonaria {

// Category keywords ("ANNIVERSARY", "MEETING", "MISCELLANEOUS", "PHONE CALL")
// and their shown names, by stored index.
inline constexpr std::array<std::string_view, 4> kCalendarCategoryKeywords = {
    "ANNIVERSARY", "MEETING", "MISCELLANEOUS", "PHONE CALL"};
inline constexpr std::array<std::string_view, 4> kCalendarCategoryNames = {"生日", "会议", "备忘",
                                                                           "电话"};
// Repeat kinds: once, daily, weekly, monthly, yearly.
inline constexpr std::array<std::string_view, 5> kCalendarRepeatNames = {"一次", "每天", "每周",
                                                                         "每月", "每年"};
// Weekday codes and names, Sunday first.
inline constexpr std::array<std::string_view, 7> kWeekdayCodes = {"SU", "MO", "TU", "WE",
                                                                  "TH", "FR", "SA"};
inline constexpr std::array<std::string_view, 7> kWeekdayNames = {"日", "一", "二", "三",
                                                                  "四", "五", "六"};

struct CalendarEntry {
  bool valid = true;  // parsed text had both "BEGIN:VCALENDAR" and "END:VCALENDAR"
  std::string description;
  int alarm = 0;
  int alarmLeadMinutes = 0;  // how long before the start the alarm rings (the phone's DALARM)
  DateTime start;  // four-digit year; month 0 = not set
  DateTime end;
  int category = 0;  // index into kCalendarCategoryKeywords
  int repeat = 0;    // 0 once, 1 daily, 2 weekly, 3 monthly, 4 yearly
  int presence = 0;
  std::string localFileName;  // e.g. "3.vcs"; set exactly when InLocal is set
  std::string phoneId;        // "%i.vcs"; set exactly when OnPhone is set
  std::array<int, 7> weekdays{};  // Sunday..Saturday, for weekly repeat

  // Reads a text form (up to its first NUL byte); presence and names stay empty.
  static CalendarEntry Parse(std::string_view bytes);

  // The text form, CR LF lines.
  std::string ToText() const;
};

}  // namespace phonaria
