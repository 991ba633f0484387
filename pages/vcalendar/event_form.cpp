/*
 * Turns a calendar entry into the text a dialog can edit, and turns that text back into an entry.
 * Going out, stored times that cannot be shown give way to tomorrow's; coming back, the dates and
 * times are parsed and checked before anything is applied to the entry. The current time is an
 * argument in both directions.
 */
#include "pages/vcalendar/event_form.h"

#include <cstdio>
#include <ctime>
#include <string_view>
#include <utility>

#include "app/util/text.h"

namespace phonaria {

namespace {

// The year limits also keep DateText at four year digits, which the fixed positions read by
// Combine depend on.
bool InRange(const DateTime& t) {
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
         t.year >= 1900 && t.year <= 9999;
}

std::string DateText(const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{t.year}, unsigned{t.month}, unsigned{t.day});
  return text;
}

std::string TimeText(const DateTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%u:%02u", unsigned{t.hour}, unsigned{t.minute});
  return text;
}

// A whole decimal number of `text`, within [low, high].
std::optional<int> Number(std::string_view text, int low, int high) {
  const std::optional<int> value = WholeNumber<int>(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// "yyyy-mm-dd" and "H:mm" into one record, seconds 0.
std::optional<DateTime> Combine(std::string_view date, std::string_view time) {
  // With both dashes pinned, "2024-03-09" is cut at 0, 5 and 8 into year, month and day.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const auto colon = time.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto year = Number(date.substr(0, 4), 1900, 9999), month = Number(date.substr(5, 2), 1, 12),
             day = Number(date.substr(8, 2), 1, 31), hour = Number(time.substr(0, colon), 0, 23),
             minute = Number(time.substr(colon + 1), 0, 59);
  // The hour may be a single digit, as TimeText writes it, but the minute needs two: in "9:05" the
  // colon is at 1 and 4 - 1 - 1 is 2, while "9:5" gives 1 and is refused.
  if (!year || !month || !day || !hour || !minute || time.size() - colon - 1 != 2) return std::nullopt;
  DateTime t;
  t.year = static_cast<std::uint16_t>(*year);
  t.month = static_cast<std::uint16_t>(*month);
  t.day = static_cast<std::uint16_t>(*day);
  t.hour = static_cast<std::uint16_t>(*hour);
  t.minute = static_cast<std::uint16_t>(*minute);
  return t;
}

DateTime Tomorrow(const DateTime& now) {
  std::tm tm{};
  tm.tm_year = now.year - 1900;
  tm.tm_mon = now.month - 1;
  // On 31 January this is day 32, which mktime turns into 1 February.
  tm.tm_mday = now.day + 1;
  tm.tm_hour = now.hour;
  tm.tm_min = now.minute;
  tm.tm_sec = now.second;
  // Leaves it to the library to find out whether daylight saving holds on that day.
  tm.tm_isdst = -1;
  std::mktime(&tm);  // normalises the day after the month's last
  return DateTimeFromTm(tm);
}

}  // namespace

EventForm EventFormFor(const std::optional<CalendarEntry>& entry, const DateTime& now) {
  EventForm form;
  const DateTime tomorrow = Tomorrow(now);
  // Start and end fall back separately, so one bad stored time does not discard the other.
  DateTime start = tomorrow, end = tomorrow;
  if (entry) {
    form.category = entry->category >= 0 && entry->category <= 3 ? entry->category : 2;
    form.repeat = entry->repeat >= 0 && entry->repeat <= 4 ? entry->repeat : 0;
    form.description = entry->description;
    form.alarm = entry->alarm == 1;
    // A time the phone stored out of range (month 13, hour 99) is shown as the default.
    if (InRange(entry->start)) start = entry->start;
    if (InRange(entry->end)) end = entry->end;
    if (entry->repeat == kWeekly)
      for (std::size_t day = 0; day < 7; ++day) form.weekdays[day] = entry->weekdays[day] != 0;
  }
  form.start_date = DateText(start);
  form.start_time = TimeText(start);
  form.end_date = DateText(end);
  form.end_time = TimeText(end);
  return form;
}

EventResult ApplyEventForm(const EventForm& form, std::optional<CalendarEntry> entry, const DateTime& now) {
  const std::optional<DateTime> start = Combine(form.start_date, form.start_time);
  const std::optional<DateTime> end = Combine(form.end_date, form.end_time);
  if (!start || !end) return {std::nullopt, "请输入正确的日期和时间"};
  // A repeating entry skips both checks, so it may have begun in the past.
  if (form.repeat == 0) {
    if (CompareDateTime(*end, *start) < 0) return {std::nullopt, "起始日期不能大于结束日期"};
    if (CompareDateTime(*start, now) < 0) return {std::nullopt, "日程的时间已过，闹铃无效"};
  }
  // Building on the given entry keeps what the form does not carry, such as its presence.
  CalendarEntry result = entry ? std::move(*entry) : CalendarEntry{};
  result.category = form.category;
  result.description = form.description;
  result.repeat = form.repeat;
  result.alarm = form.alarm ? 1 : 0;
  result.start = *start;
  result.end = *end;
  // For the other repeat kinds the entry's weekday marks stay as they were.
  if (form.repeat == kWeekly) {
    bool any = false;
    for (std::size_t day = 0; day < 7; ++day) {
      result.weekdays[day] = form.weekdays[day] ? 1 : 0;
      any = any || form.weekdays[day];
    }
    if (!any) result.weekdays[1] = 1;  // Monday
  }
  return {std::move(result), {}};
}

}  // namespace phonaria
