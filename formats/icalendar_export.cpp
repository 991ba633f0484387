/*
 * Builds a libical component tree, one calendar holding an event for each valid entry, and prints
 * it as text. WriteICalendar makes the UIDs and drives the loop, while Event fills in one entry's
 * properties and its alarm. Whatever is added to a component belongs to it from then on, so only
 * the root calendar is freed at the end. Entry times carry no zone; the export stamp alone is
 * marked as UTC.
 */
#include "formats/icalendar_export.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>

#include "formats/content_line.h"

namespace phonaria {

namespace {

struct ComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

struct CharFree {
  void operator()(char* p) const { std::free(p); }
};

// Years are held to four digits because the iCalendar date form has exactly four places for them.
bool InRange(const DateTime& t) {
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 &&
         t.minute < 60 && t.second < 60 && t.year >= 1000 && t.year <= 9999;
}

icaltimetype ToIcalTime(const DateTime& t) {
  // The null time has no zone, so a value built on it prints as floating local time unless the
  // caller sets one.
  icaltimetype out = icaltime_null_time();
  out.year = t.year;
  out.month = t.month;
  out.day = t.day;
  out.hour = t.hour;
  out.minute = t.minute;
  out.second = t.second;
  return out;
}

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    // The unsigned cast keeps bytes above 0x7F from being sign-extended. Any change to this hash
    // changes the UIDs, and importing calendars would then see known entries as new.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::string Uid(std::uint64_t hash, int occurrence) {
  char text[64];
  // Hash 0x1f with occurrence 0 gives "000000000000001f-0@phonaria"; the longest result fits well
  // within the buffer.
  std::snprintf(text, sizeof text, "%016llx-%d@phonaria", static_cast<unsigned long long>(hash),
                occurrence);
  return text;
}

icalrecurrencetype Recurrence(const CalendarEntry& e) {
  icalrecurrencetype r;
  // Marks the BY lists as unused; without it the rule would be built from uninitialised values.
  icalrecurrencetype_clear(&r);
  switch (e.repeat) {
    case 1: r.freq = ICAL_DAILY_RECURRENCE; break;
    case 2: {
      r.freq = ICAL_WEEKLY_RECURRENCE;
      static constexpr icalrecurrencetype_weekday kDays[7] = {
          ICAL_SUNDAY_WEEKDAY,   ICAL_MONDAY_WEEKDAY, ICAL_TUESDAY_WEEKDAY, ICAL_WEDNESDAY_WEEKDAY,
          ICAL_THURSDAY_WEEKDAY, ICAL_FRIDAY_WEEKDAY, ICAL_SATURDAY_WEEKDAY};
      std::size_t n = 0;
      // Index 0 is Sunday, so flags 1 and 3 give BYDAY=MO,WE. With no flag set the list ends at
      // once and no BYDAY is written.
      for (std::size_t d = 0; d < 7; ++d) {
        if (e.weekdays[d]) r.by_day[n++] = static_cast<short>(kDays[d]);
      }
      r.by_day[n] = ICAL_RECURRENCE_ARRAY_MAX;
      break;
    }
    case 3: r.freq = ICAL_MONTHLY_RECURRENCE; break;
    case 4: r.freq = ICAL_YEARLY_RECURRENCE; break;
    default: break;
  }
  return r;
}

Component Event(const CalendarEntry& e, const std::string& uid, const DateTime& stampUtc) {
  Component event(icalcomponent_new_vevent());
  icalcomponent* ev = event.get();
  icalcomponent_add_property(ev, icalproperty_new_uid(uid.c_str()));
  icaltimetype stamp = ToIcalTime(stampUtc);
  stamp.zone = icaltimezone_get_utc_timezone();
  icalcomponent_add_property(ev, icalproperty_new_dtstamp(stamp));
  // Kept for the alarm below, whose trigger is relative to the start and means nothing without
  // one.
  const bool hasStart = InRange(e.start);
  if (hasStart) {
    icalcomponent_add_property(ev, icalproperty_new_dtstart(ToIcalTime(e.start)));
    if (InRange(e.end) && CompareDateTime(e.end, e.start) > 0) {
      icalcomponent_add_property(ev, icalproperty_new_dtend(ToIcalTime(e.end)));
    }
  }
  if (e.repeat >= 1 && e.repeat <= 4) {
    icalcomponent_add_property(ev, icalproperty_new_rrule(Recurrence(e)));
  }
  const std::string description = CleanContentText(e.description);
  // Without a line feed find returns npos and substr takes the whole text. "Lunch\nRoom 2" gives
  // the summary "Lunch".
  const std::string summary = description.substr(0, description.find('\n'));
  if (!summary.empty()) icalcomponent_add_property(ev, icalproperty_new_summary(summary.c_str()));
  if (!description.empty()) {
    icalcomponent_add_property(ev, icalproperty_new_description(description.c_str()));
  }
  // A category outside 0..3 falls back to index 2, which also keeps the table lookup in bounds.
  const int category = e.category >= 0 && e.category < 4 ? e.category : 2;
  const std::string keyword(kCalendarCategoryKeywords[static_cast<std::size_t>(category)]);
  icalcomponent_add_property(ev, icalproperty_new_categories(keyword.c_str()));
  if (e.alarm == 1 && hasStart) {
    icalcomponent* alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    // DISPLAY needs a text; an entry without one shows its category's keyword.
    const std::string& shown = summary.empty() ? keyword : summary;
    icalcomponent_add_property(alarm, icalproperty_new_description(shown.c_str()));
    icaltriggertype trigger;
    // A null time makes libical write the trigger as a duration.
    trigger.time = icaltime_null_time();
    // Negative seconds mean before the start: a lead of 10 gives -600, written -PT10M. A negative
    // lead is raised to 0.
    trigger.duration = icaldurationtype_from_int(-60 * std::max(e.alarmLeadMinutes, 0));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_component(ev, alarm);
  }
  return event;
}

}  // namespace

std::string WriteICalendar(std::span<const CalendarEntry> entries, const DateTime& stampUtc) {
  Component calendar(icalcomponent_new_vcalendar());
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Phonaria//Calendar export//ZH"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  std::map<std::uint64_t, int> seen;
  for (const CalendarEntry& e : entries) {
    if (!e.valid) continue;
    const std::uint64_t hash = Fnv1a(e.ToText());
    // A new key starts at 0, so two equal entries get the suffixes -0 and -1 and their UIDs stay
    // distinct.
    const std::string uid = Uid(hash, seen[hash]++);
    // The calendar takes ownership, so release() prevents a second free by the smart pointer.
    icalcomponent_add_component(calendar.get(), Event(e, uid, stampUtc).release());
  }
  // The _r call returns a buffer the caller must free; a null result becomes an empty string.
  std::unique_ptr<char, CharFree> text(icalcomponent_as_ical_string_r(calendar.get()));
  return text ? std::string(text.get()) : std::string();
}

}  // namespace phonaria
