/*
 * Checks how a CalendarEntry is written as vCalendar text by ToText and read back by Parse. Some
 * tests compare exact output, others parse hand-written text, and the rest send entries through
 * both directions and compare the fields. Reading is looser than writing in places: category names
 * ignore case and descriptions may be GBK, while repeat rules must match exactly. The alarm is
 * stored as a flag and a lead in minutes, so its written time follows from the start, and without
 * a start no alarm line is written.
 */
#include "formats/calendar_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "tests/formats-text/text_fixtures.h"


namespace phonaria {
namespace {

using testing_text::At;
using testing_text::Join;

// The clock fields appear in the text as they were given, with Z added and no zone shift. With no
// lead set, both alarm lines carry the start time.
TEST(CalendarTextTest, WritesTheMeetingExample) {
  CalendarEntry e;
  e.category = 1;
  e.alarm = 1;
  e.start = At(2009, 9, 28, 10, 30);
  e.end = At(2009, 9, 28, 11, 30);
  e.description = "abc";
  EXPECT_EQ(e.ToText(),
            Join({"BEGIN:VCALENDAR", "VERSION:1.0", "BEGIN:VEVENT", "CATEGORIES:MEETING",
                  "DALARM:20090928T103000Z", "AALARM:20090928T103000Z", "DTSTART:20090928T103000Z",
                  "DTEND:20090928T113000Z", "DESCRIPTION:abc", "END:VEVENT", "END:VCALENDAR"}));
}

TEST(CalendarTextTest, WritesRepeatsDescriptionsAndMissingTimes) {
  struct Case {
    const char* name;
    CalendarEntry entry;
    std::vector<std::string> lines;
  };
  CalendarEntry weekly;
  weekly.repeat = 2;
  // Index 0 is Sunday, so indices 1 and 5 become MO and FR.
  weekly.weekdays = {0, 1, 0, 0, 0, 1, 0};
  weekly.category = 3;
  CalendarEntry monthly;
  monthly.repeat = 3;
  monthly.alarm = 1;  // no start: no alarm lines either
  // The 59 seconds are dropped on writing: the expected DTEND ends in 0400Z.
  monthly.end = At(2010, 1, 2, 3, 4, 59);
  CalendarEntry chinese;
  chinese.repeat = 4;
  chinese.description = "公司";
  CalendarEntry daily;
  daily.repeat = 1;
  // Category 0 has no name of its own and is written as ANNIVERSARY, like an entry whose category
  // was left alone.
  daily.category = 0;
  // A line break forces the quoted form even for ASCII text, and then every byte is encoded,
  // letters included.
  daily.description = "two\r\nlines";
  std::vector<Case> cases = {
      {"Weekly", weekly, {"CATEGORIES:PHONE CALL", "RRULE:W1 MO FR", "DESCRIPTION"}},
      {"Monthly", monthly, {"CATEGORIES:ANNIVERSARY", "DTEND:20100102T030400Z", "RRULE:MD1 04",
                            "DESCRIPTION"}},
      {"Yearly", chinese, {"CATEGORIES:ANNIVERSARY", "RRULE:YD1",
                           "DESCRIPTION;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=85=AC=E5=8F=B8"}},
      {"LineBreaksQuoted", daily, {"CATEGORIES:ANNIVERSARY", "RRULE:D1",
                                   "DESCRIPTION;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:"
                                   "=74=77=6F=0D=0A=6C=69=6E=65=73"}},
  };
  for (const Case& c : cases) {
    // The cases list just the lines that differ; the frame around them is the same for each. An
    // empty description still gives a DESCRIPTION line, without a colon.
    std::vector<std::string> lines = {"BEGIN:VCALENDAR", "VERSION:1.0", "BEGIN:VEVENT"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("END:VEVENT");
    lines.push_back("END:VCALENDAR");
    EXPECT_EQ(c.entry.ToText(), Join(lines)) << c.name;
  }
}

TEST(CalendarTextTest, ReadingRules) {
  // The body must be empty or end with its own line break, because END:VEVENT is joined directly
  // to it.
  auto parse = [](const std::string& body) {
    return CalendarEntry::Parse("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + body +
                                "END:VEVENT\r\nEND:VCALENDAR\r\n");
  };
  EXPECT_EQ(parse("CATEGORIES:meeting\r\n").category, 1);
  EXPECT_EQ(parse("CATEGORIES:Phone Call\r\n").category, 3);
  // An unknown category and a missing one both read as 2.
  EXPECT_EQ(parse("CATEGORIES:HOLIDAY\r\n").category, 2);
  EXPECT_EQ(parse("").category, 2);

  CalendarEntry w = parse("RRULE:W1 MO FR\r\n");
  EXPECT_EQ(w.repeat, 2);
  EXPECT_EQ(w.weekdays, (std::array<int, 7>{0, 1, 0, 0, 0, 1, 0}));
  struct {
    const char* rule;
    // Rules are matched with their case, so d1 gives 0, and W2 shows that a weekly rule with
    // another number is refused too. MD1 is accepted with or without the day after it.
    int repeat;
  } rules[] = {{"D1", 1}, {"MD1 04", 3}, {"MD1", 3}, {"YD1", 4}, {"d1", 0}, {"X", 0}, {"W2", 0}};
  for (auto r : rules) {
    EXPECT_EQ(parse(std::string("RRULE:") + r.rule + "\r\n").repeat, r.repeat) << r.rule;
  }
  // Weekday names count for the weekly rule; after D1 they leave the array all zero.
  EXPECT_EQ(parse("RRULE:D1 MO\r\n").weekdays, (std::array<int, 7>{}));

  // The mere presence of DALARM turns the alarm on, even with an unreadable value, whereas AALARM
  // alone does not. A date without a time leaves the end unset.
  CalendarEntry t = parse("DALARM:x\r\nDTSTART:20091001T083015Z\r\nDTEND:20091001\r\n");
  EXPECT_EQ(t.alarm, 1);
  EXPECT_EQ(t.start, At(2009, 10, 1, 8, 30, 15));
  EXPECT_FALSE(t.end.IsSet());
  EXPECT_EQ(parse("AALARM:20091001T083015Z\r\n").alarm, 0);
  // Parameters are not read: the value after ";" is taken as it stands.
  EXPECT_FALSE(parse("DTSTART;TZ=X:20091001T083015Z\r\n").start.IsSet());

  EXPECT_EQ(parse("DESCRIPTION\r\n").description, "");
  EXPECT_EQ(parse("DESCRIPTION:\xBB\xE1\xD2\xE9\r\n").description, "会议");  // GBK bytes
  // The encoding without the UTF-8 charset beside it gives an empty description, not the raw text.
  EXPECT_EQ(parse("DESCRIPTION;ENCODING=QUOTED-PRINTABLE:=41\r\n").description, "");
  EXPECT_EQ(parse("description;charset=utf-8;encoding=quoted-printable:=E4=BC=9A\r\n").description,
            "会");

  // Without the END line nothing is taken over: the category stays 0 instead of the 2 that a
  // complete entry gets by default.
  CalendarEntry invalid = CalendarEntry::Parse("BEGIN:VCALENDAR\r\nDESCRIPTION:x\r\nCATEGORIES:MEETING\r\n");
  EXPECT_FALSE(invalid.valid);
  EXPECT_EQ(invalid.description, "");
  EXPECT_EQ(invalid.category, 0);
}

// An alarm the phone set before the start keeps its distance when the entry is written
// again, also with the start moved; one at, after or without a start rings at the start.
TEST(CalendarTextTest, AlarmKeepsItsLeadBeforeTheStart) {
  struct Case {
    const char* alarm;
    const char* start;
    // Minutes between alarm and start. For the leap-day case, 28 February to 1 March 2024 at the
    // same hour is two days, 2880 minutes.
    int lead;
  } cases[] = {
      {"20091001T082000Z", "20091001T083000Z", 10},
      {"20091231T235500Z", "20100101T000500Z", 10},  // across the year's end
      {"20240228T090000Z", "20240301T090000Z", 2 * 1440},  // a leap day between
      {"20091001T083000Z", "20091001T083000Z", 0},
      {"20091001T084000Z", "20091001T083000Z", 0},  // after the start
      {"20091301T082000Z", "20091001T083000Z", 0},  // no real date
      {"20091001T082000Z", "20090231T083000Z", 0},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("BEGIN:VCALENDAR\r\nDALARM:") + c.alarm + "\r\nDTSTART:" +
                             c.start + "\r\nEND:VCALENDAR\r\n";
    const CalendarEntry e = CalendarEntry::Parse(text);
    EXPECT_EQ(e.alarm, 1) << c.alarm;
    EXPECT_EQ(e.alarmLeadMinutes, c.lead) << c.alarm << " " << c.start;
    // Just a positive lead reproduces the original alarm time. Both alarm lines must show it,
    // although the input had DALARM alone.
    if (c.lead > 0) {
      EXPECT_NE(e.ToText().find(std::string("DALARM:") + c.alarm + "\r\nAALARM:" + c.alarm),
                std::string::npos)
          << e.ToText();
    }
  }
  CalendarEntry moved = CalendarEntry::Parse(
      "BEGIN:VCALENDAR\r\nDALARM:20091001T082000Z\r\nDTSTART:20091001T083000Z\r\nEND:VCALENDAR\r\n");
  // Ten minutes before 00:05 on 1 March crosses midnight and the month, and 2027 has no leap day,
  // so 28 February 23:55 is expected.
  moved.start = At(2027, 3, 1, 0, 5);
  EXPECT_NE(moved.ToText().find("DALARM:20270228T235500Z\r\nAALARM:20270228T235500Z\r\n"),
            std::string::npos)
      << moved.ToText();
  EXPECT_EQ(CalendarEntry::Parse(moved.ToText()).alarmLeadMinutes, 10);
}

// A NUL would end the file for its reader: the entry would read back invalid.
TEST(CalendarTextTest, NulInTheDescriptionLeavesTheFileReadable) {
  // The lengths are given because a string built from a plain literal would stop at the NUL.
  for (const std::string& description : {std::string("x\0y", 3), std::string("\xE4\xBC\x9A\0", 4)}) {
    CalendarEntry e;
    e.description = description;
    e.start = At(2009, 9, 28, 10, 30);
    const CalendarEntry back = CalendarEntry::Parse(e.ToText());
    EXPECT_TRUE(back.valid);
    // The expected text is the original with its single NUL cut out, so "x\0y" comes back as "xy".
    EXPECT_EQ(back.description, description.substr(0, description.find('\0')) + description.substr(description.find('\0') + 1));
  }
}

TEST(CalendarTextTest, RoundTrips) {
  std::vector<CalendarEntry> entries(4);
  // The last character lies beyond the 16-bit range and must survive being split into two
  // surrogate forms.
  entries[0].description = "Team 会议 𝄞";
  entries[0].alarm = 1;
  entries[0].start = At(2009, 9, 28, 10, 30);
  entries[0].end = At(2009, 9, 28, 11, 30);
  entries[0].category = 1;
  entries[1].repeat = 2;
  // Weekdays are set on the weekly entry alone, since no other rule carries them through the text.
  entries[1].weekdays = {1, 0, 1, 0, 1, 0, 1};
  entries[1].start = At(2030, 12, 31, 23, 59);
  entries[2].repeat = 3;
  entries[2].category = 2;
  entries[2].description = "a\r\nb";
  entries[3].repeat = 4;
  entries[3].category = 3;
  for (const CalendarEntry& e : entries) {
    CalendarEntry back = CalendarEntry::Parse(e.ToText());
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back.description, e.description);
    EXPECT_EQ(back.alarm, e.alarm);
    EXPECT_EQ(back.start, e.start);
    EXPECT_EQ(back.end, e.end);
    EXPECT_EQ(back.category, e.category);
    EXPECT_EQ(back.repeat, e.repeat);
    EXPECT_EQ(back.weekdays, e.weekdays);
  }
  // An unset start loses its lines when written again.
  CalendarEntry shortStart = CalendarEntry::Parse(
      "BEGIN:VCALENDAR\r\nDALARM:20091001\r\nDTSTART:20091001\r\nEND:VCALENDAR\r\n");
  std::string again = shortStart.ToText();
  EXPECT_EQ(again.find("DTSTART"), std::string::npos);
  // This one search covers both DALARM and AALARM. The alarm flag was read as set, but there is no
  // start to place it by.
  EXPECT_EQ(again.find("ALARM"), std::string::npos);
}

}  // namespace
}  // namespace phonaria
