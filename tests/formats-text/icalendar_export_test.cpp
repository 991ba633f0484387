// The iCalendar 2.0 export: the exact text of small calendars, and every
// tricky entry read back intact by libical's parser and python3-vobject.
#include "formats/icalendar_export.h"

#include <libical/ical.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/formats-text/export_readback.h"
#include "tests/formats-text/text_fixtures.h"

namespace phonaria {
namespace {

using testing_text::At;
using testing_text::Join;

// The writer takes the time stamp as an argument, so the expected DTSTAMP can be written out:
// 20261218T090507Z.
const DateTime kStamp = At(2026, 12, 18, 9, 5, 7);

// The UID lines of a text, in order.
std::vector<std::string> Uids(const std::string& text) {
  std::vector<std::string> uids;
  // The line break in the search key ties the match to the start of a line, so UID: inside a text
  // does not count. The key is 6 characters long, hence p + 6 for the value.
  for (std::size_t p = text.find("\r\nUID:"); p != std::string::npos; p = text.find("\r\nUID:", p + 1)) {
    uids.push_back(text.substr(p + 6, text.find("\r\n", p + 6) - p - 6));
  }
  return uids;
}

// Compares a whole calendar with its exact text. The five entries cover an alarm at the start, a
// weekly repeat, an alarm ahead of time, an entry without a start and one marked as not valid.
TEST(ICalendarExportTest, WritesEventsWithRepeatsAndAlarms) {
  CalendarEntry meeting;
  meeting.category = 1;
  meeting.alarm = 1;
  meeting.start = At(2009, 9, 28, 10, 30);
  meeting.end = At(2009, 9, 28, 11, 30);
  // The first line becomes the SUMMARY and the alarm's text, while the DESCRIPTION carries
  // everything, with line break, comma, semicolon and backslash escaped.
  meeting.description = "项目会议\n带上报告, 笔记; 还有\\";
  CalendarEntry weekly;
  weekly.category = 3;
  weekly.repeat = 2;
  // The flags begin with Sunday: places 1 and 5 give BYDAY=MO,FR.
  weekly.weekdays = {0, 1, 0, 0, 0, 1, 0};
  weekly.start = At(2010, 1, 4, 8, 0);
  weekly.end = At(2010, 1, 4, 8, 0);  // not later than the start: no DTEND
  CalendarEntry early = weekly;
  // With repeat 0 the weekday flags copied from weekly have no effect, and no RRULE is written.
  early.repeat = 0;
  early.alarm = 1;
  // 90 minutes ahead become TRIGGER:-PT1H30M. With no description, the alarm shows the category,
  // PHONE CALL.
  early.alarmLeadMinutes = 90;
  CalendarEntry noStart;
  // Without a start there is no DTSTART, yet the yearly rule, texts and category are still
  // written.
  noStart.category = 0;
  noStart.repeat = 4;
  noStart.alarm = 1;  // no start: no alarm either
  noStart.description = "生日";
  CalendarEntry broken;
  broken.valid = false;
  const std::vector<CalendarEntry> entries = {meeting, weekly, early, noStart, broken};
  const std::string text = WriteICalendar(entries, kStamp);
  const std::vector<std::string> uids = Uids(text);
  // The broken entry is left out, so five entries give four UIDs. The UIDs are taken from the
  // output itself, and their number must be right before the expected text below indexes them.
  ASSERT_EQ(uids.size(), 4u);
  EXPECT_EQ(text,
            Join({"BEGIN:VCALENDAR", "PRODID:-//Phonaria//Calendar export//ZH", "VERSION:2.0",
                  "BEGIN:VEVENT", "UID:" + uids[0], "DTSTAMP:20261218T090507Z",
                  "DTSTART:20090928T103000", "DTEND:20090928T113000", "SUMMARY:项目会议",
                  "DESCRIPTION:项目会议\\n带上报告\\, 笔记\\; 还有\\\\", "CATEGORIES:MEETING",
                  "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:项目会议", "TRIGGER:PT0S",
                  "END:VALARM", "END:VEVENT",
                  "BEGIN:VEVENT", "UID:" + uids[1], "DTSTAMP:20261218T090507Z",
                  "DTSTART:20100104T080000", "RRULE:FREQ=WEEKLY;BYDAY=MO,FR",
                  "CATEGORIES:PHONE CALL", "END:VEVENT",
                  "BEGIN:VEVENT", "UID:" + uids[2], "DTSTAMP:20261218T090507Z",
                  "DTSTART:20100104T080000", "CATEGORIES:PHONE CALL", "BEGIN:VALARM",
                  "ACTION:DISPLAY", "DESCRIPTION:PHONE CALL", "TRIGGER:-PT1H30M", "END:VALARM",
                  "END:VEVENT",
                  "BEGIN:VEVENT", "UID:" + uids[3], "DTSTAMP:20261218T090507Z",
                  "RRULE:FREQ=YEARLY", "SUMMARY:生日", "DESCRIPTION:生日", "CATEGORIES:ANNIVERSARY",
                  "END:VEVENT", "END:VCALENDAR"}));
}

// Two exports hold the same three entries in another order and with another stamp. Equal entries
// still need UIDs of their own, and the set of UIDs must stay the same, so a UID may depend
// neither on the export time nor on the place in the list.
TEST(ICalendarExportTest, UidsStayAcrossExportsAndDifferBetweenEqualEntries) {
  CalendarEntry a;
  a.start = At(2011, 5, 6, 7, 8);
  a.description = "same";
  CalendarEntry b = a;
  b.description = "other";
  const std::vector<CalendarEntry> first = {a, b, a};
  const std::vector<CalendarEntry> later = {b, a, a};
  const std::vector<std::string> u1 = Uids(WriteICalendar(first, kStamp));
  const std::vector<std::string> u2 = Uids(WriteICalendar(later, At(2030, 1, 1, 0, 0)));
  ASSERT_EQ(u1.size(), 3u);
  EXPECT_EQ(std::set<std::string>(u1.begin(), u1.end()).size(), 3u);
  EXPECT_EQ(std::set<std::string>(u1.begin(), u1.end()), std::set<std::string>(u2.begin(), u2.end()));
  // The only entry with the text "other" stands second in one export and first in the next, and
  // keeps its UID.
  EXPECT_EQ(u1[1], u2[0]);
}

// What a reader should find for one entry. An empty string stands for a property that is not
// written.
struct Expected {
  std::string start, end, summary, description, rrule, category;
  std::optional<int> triggerSeconds;  // of the one alarm; none without alarm
};

TEST(ICalendarExportTest, TrickyEntriesReadBackIntact) {
  std::vector<CalendarEntry> entries;
  std::vector<Expected> expected;
  // Adds entry and expectation together, so that the same index fits both lists in the loops
  // below.
  auto add = [&](CalendarEntry e, Expected x) {
    entries.push_back(std::move(e));
    expected.push_back(std::move(x));
  };
  CalendarEntry empty;
  empty.start = At(2020, 2, 29, 0, 0);
  add(empty, {"2020-02-29T00:00:00", "", "", "", "", "ANNIVERSARY", std::nullopt});
  CalendarEntry marks;
  marks.start = At(2021, 12, 31, 23, 59, 59);
  marks.end = At(2022, 1, 1, 0, 30);
  marks.repeat = 1;
  marks.alarm = 1;
  marks.category = 3;
  // CRLF, a lone CR and LF all read back as a plain line feed, and the summary ends before the
  // first of them.
  marks.description = "Call \"Bob\", re: A;B\\C\r\nthen\rdone\n";
  add(marks, {"2021-12-31T23:59:59", "2022-01-01T00:30:00", "Call \"Bob\", re: A;B\\C",
              "Call \"Bob\", re: A;B\\C\nthen\ndone\n", "FREQ=DAILY", "PHONE CALL", 0});
  CalendarEntry longText;
  longText.start = At(2030, 6, 3, 8, 5);
  longText.repeat = 3;
  longText.alarm = 1;
  longText.alarmLeadMinutes = 10;
  longText.category = 0;
  // After "DESCRIPTION:" and 61 letters 73 octets are used, so the next three-byte character
  // crosses the 75 octets iCalendar allows for a line. A fold inside a character would spoil the
  // text; the four-byte emoji test later folds.
  const std::string wide = std::string(61, 'x') + "生日快乐生日快乐生日快乐生日快乐生日快乐生日快乐生日快乐🎂🎉🎂🎉🎂🎉🎂🎉🎂🎉🎂🎉🎂🎉🎂🎉🎂🎉🎂🎉";
  longText.description = wide;
  add(longText, {"2030-06-03T08:05:00", "", wide, wide, "FREQ=MONTHLY", "ANNIVERSARY", -600});
  CalendarEntry weekly;
  weekly.start = At(2015, 3, 1, 12, 0);
  weekly.end = At(2015, 3, 1, 13, 0);
  weekly.repeat = 2;
  weekly.weekdays = {1, 0, 0, 1, 0, 0, 1};
  weekly.category = 1;
  weekly.description = "周会 Ünïcödé";
  add(weekly, {"2015-03-01T12:00:00", "2015-03-01T13:00:00", "周会 Ünïcödé", "周会 Ünïcödé",
               "FREQ=WEEKLY;BYDAY=SU,WE,SA", "MEETING", std::nullopt});
  // A weekly repeat without chosen days gives a bare FREQ=WEEKLY. The description begins with a
  // line break, so its first line is empty and no summary is expected.
  CalendarEntry weeklyNoDays;
  weeklyNoDays.start = At(2015, 3, 2, 12, 0);
  weeklyNoDays.repeat = 2;
  weeklyNoDays.description = "\n第二行";
  add(weeklyNoDays, {"2015-03-02T12:00:00", "", "", "\n第二行", "FREQ=WEEKLY", "ANNIVERSARY", std::nullopt});
  // Month 13 and hour 99 count as no start, so DTSTART and alarm are both missing, but the rest of
  // the entry is kept. Category 9 is written as MISCELLANEOUS.
  CalendarEntry outOfRange;
  outOfRange.start = At(2015, 13, 2, 99, 0);
  outOfRange.repeat = 4;
  outOfRange.alarm = 1;
  outOfRange.category = 9;
  outOfRange.description = "坏时间";
  add(outOfRange, {"", "", "坏时间", "坏时间", "FREQ=YEARLY", "MISCELLANEOUS", std::nullopt});

  const std::string text = WriteICalendar(entries, kStamp);

  // libical's own parser.
  struct Free {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
  };
  std::unique_ptr<icalcomponent, Free> calendar(icalparser_parse_string(text.c_str()));
  ASSERT_TRUE(calendar);
  std::size_t n = 0;
  // libical keeps the place of this walk in the calendar component itself, so no other walk over
  // the same component may start inside the loop.
  for (icalcomponent* ev = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
       ev; ev = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT), ++n) {
    ASSERT_LT(n, expected.size());
    const Expected& x = expected[n];
    SCOPED_TRACE("libical, entry " + std::to_string(n));
    // libical can return a calendar even when it disliked a line, and notes the trouble in the
    // component; a successful parse alone would prove too little.
    EXPECT_EQ(icalcomponent_count_errors(ev), 0);
    // The getter gives null for a missing property, which is compared as an empty string.
    const char* summary = icalcomponent_get_summary(ev);
    EXPECT_EQ(summary ? summary : "", x.summary);
    const char* description = icalcomponent_get_description(ev);
    EXPECT_EQ(description ? description : "", x.description);
  }
  EXPECT_EQ(n, expected.size());

  // python3-vobject.
  const nlohmann::json read = test::ReadBack("ics", text);
  ASSERT_TRUE(read.is_object());
  EXPECT_EQ(read["version"], "2.0");
  const nlohmann::json& events = read["events"];
  ASSERT_EQ(events.size(), expected.size());
  std::set<std::string> uids;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& x = expected[i];
    const nlohmann::json& e = events[i];
    SCOPED_TRACE("vobject, entry " + std::to_string(i));
    uids.insert(e["uid"].get<std::string>());
    EXPECT_EQ(e["dtstamp"], "2026-12-18T09:05:07+00:00");
    // The script reports a missing property as null, so an empty expectation is turned into null
    // before comparing.
    auto orNull = [](const std::string& s) { return s.empty() ? nlohmann::json() : nlohmann::json(s); };
    EXPECT_EQ(e["start"], orNull(x.start));
    EXPECT_EQ(e["end"], orNull(x.end));
    EXPECT_EQ(e["summary"], orNull(x.summary));
    EXPECT_EQ(e["description"], orNull(x.description));
    EXPECT_EQ(e["rrule"], orNull(x.rrule));
    EXPECT_EQ(e["categories"], nlohmann::json::array({x.category}));
    if (x.triggerSeconds) {
      EXPECT_EQ(e["alarms"], nlohmann::json::array({{{"action", "DISPLAY"},
                                                     {"trigger_seconds", *x.triggerSeconds}}}));
    } else {
      EXPECT_EQ(e["alarms"], nlohmann::json::array());
    }
  }
  EXPECT_EQ(uids.size(), expected.size());
}

}  // namespace
}  // namespace phonaria
