/*
 * Checks the date helpers for formatting, parsing, comparing, adding minutes and turning local
 * time into UTC. The formatters answer a missing date with an empty string, the parsers answer
 * unusable text with a default DateTime, and the minute functions answer a date that does not
 * exist with nullopt. The formatter and the list parser are also run against each other, and so
 * are the two minute functions. The time zone test changes the process-wide TZ variable, so it has
 * to put it back.
 */
#include "formats/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/formats-text/text_fixtures.h"

namespace phonaria {
namespace {

using testing_text::At;

TEST(DateTimeTest, FormatsBothForms) {
  // The year decides the width: 9 is written as 09, 2009 with four digits.
  EXPECT_EQ(FormatDateTime(At(9, 9, 28, 18, 15, 44)), "09-09-28 18:15:44");
  EXPECT_EQ(FormatDateTime(At(2009, 9, 28, 18, 15, 44)), "2009-09-28 18:15:44");
  // The ISO form writes the seconds as 00, so 18:15:44 becomes 181500.
  EXPECT_EQ(FormatIsoDateTime(At(2009, 9, 28, 18, 15, 44)), "20090928T181500Z");
  // Month 0 means no date, whatever the other fields hold.
  EXPECT_EQ(FormatDateTime(At(9, 0, 28, 18, 15, 44)), "");
  EXPECT_EQ(FormatIsoDateTime(At(2009, 0, 28, 18, 15, 44)), "");
}

// Fields are read at fixed columns. In the last row the month column holds x9 and comes back as 0,
// while day and time are still read and the digits after the fifteenth character are ignored.
TEST(DateTimeTest, ParsesIsoText) {
  struct Case {
    const char* text;
    DateTime expected;
  } cases[] = {
      {"20090928T181544Z", At(2009, 9, 28, 18, 15, 44)},
      {"20090928T181544", At(2009, 9, 28, 18, 15, 44)},
      {"20090928T18154", DateTime{}},  // 14 characters: nothing read
      {"20091001", DateTime{}},
      {"2009x928T1815449999", At(2009, 0, 28, 18, 15, 44)},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIsoDateTime(c.text), c.expected) << c.text;
}

TEST(DateTimeTest, ParsesClockAndListForms) {
  EXPECT_EQ(ParseClockText("09/09/28,18:15:44"), At(9, 9, 28, 18, 15, 44));
  EXPECT_EQ(ParseClockText("09-09-28 18:15:44"), At(9, 9, 28, 18, 15, 44));
  EXPECT_EQ(ParseClockText("09-09-28 18:15:4"), DateTime{});  // 16 characters
  EXPECT_EQ(ParseClockText(""), DateTime{});
  // Round trip through the list form.
  DateTime t = At(9, 12, 31, 23, 59, 58);
  EXPECT_EQ(ParseClockText(FormatDateTime(t)), t);
}

TEST(DateTimeTest, ComparesFieldsInOrderIgnoringWeekdayAndMilliseconds) {
  DateTime a = At(2009, 9, 28, 12, 30, 0);
  DateTime b = a;
  b.dayOfWeek = 3;
  b.milliseconds = 999;
  EXPECT_EQ(CompareDateTime(a, b), 0);
  EXPECT_EQ(CompareDateTime(At(2009, 9, 28, 12, 30, 1), a), 1);
  EXPECT_EQ(CompareDateTime(a, At(2010, 1, 1, 0, 0, 0)), -1);
  EXPECT_EQ(CompareDateTime(At(2009, 10, 1, 0, 0, 0), At(2009, 9, 30, 23, 59, 59)), 1);
}

}  // namespace
}  // namespace phonaria

namespace phonaria {
namespace {

// Each row is checked both ways: the count from MinutesBetween, added to the start, must lead to
// the end again. February 28 to March 1 is two days in 2024, a leap year, and one day in 2023.
TEST(DateTimeTest, CountsAndAddsMinutesAlongTheCalendar) {
  struct Case {
    DateTime from, to;
    long long minutes;
  } cases[] = {
      {At(2009, 10, 1, 8, 20, 59), At(2009, 10, 1, 8, 30, 0), 10},  // seconds ignored
      {At(2009, 12, 31, 23, 55, 0), At(2010, 1, 1, 0, 5, 0), 10},
      {At(2024, 2, 28, 0, 0, 0), At(2024, 3, 1, 0, 0, 0), 2 * 1440},
      {At(2023, 2, 28, 0, 0, 0), At(2023, 3, 1, 0, 0, 0), 1440},
      {At(2030, 6, 3, 8, 5, 0), At(2030, 6, 3, 7, 5, 0), -60},
      {At(1, 1, 1, 0, 0, 0), At(9999, 12, 31, 23, 59, 0), 5258964959},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MinutesBetween(c.from, c.to), c.minutes) << FormatDateTime(c.from);
    DateTime back = c.to;
    // AddMinutes keeps the seconds of its start: 8:20:59 plus 10 gives 8:30:59, so the expected
    // end takes them over.
    back.second = c.from.second;
    EXPECT_EQ(AddMinutes(c.from, c.minutes), back) << FormatDateTime(c.from);
  }
  const DateTime notReal[] = {DateTime{}, At(2009, 2, 29, 0, 0, 0), At(2009, 13, 1, 0, 0, 0),
                              At(2009, 1, 1, 24, 0, 0), At(2009, 1, 1, 0, 60, 0)};
  for (const DateTime& t : notReal) {
    EXPECT_EQ(MinutesBetween(t, At(2009, 1, 1, 0, 0, 0)), std::nullopt) << FormatDateTime(t);
    EXPECT_EQ(AddMinutes(t, 1), std::nullopt) << FormatDateTime(t);
  }
  // One minute past the last one of year 9999, and a count of 2 to the power 62, must give nullopt
  // and not a wrapped date.
  EXPECT_EQ(AddMinutes(At(9999, 12, 31, 23, 59, 0), 1), std::nullopt);
  EXPECT_EQ(AddMinutes(At(2009, 1, 1, 0, 0, 0), 1LL << 62), std::nullopt);
}

TEST(DateTimeTest, LocalToUtcUsesTheTimeZone) {
  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the text getenv points to; old itself serves only as a
  // null check afterwards.
  std::string saved = old ? old : "";
  ::setenv("TZ", "CST-8", 1);
  ::tzset();
  // POSIX offsets count westwards, so CST-8 is UTC+8 and 06:15 falls on the evening before.
  DateTime utc = LocalToUtc(At(2009, 9, 28, 6, 15, 44));
  EXPECT_EQ(utc, [] {
    DateTime t = At(2009, 9, 27, 22, 15, 44);
    t.dayOfWeek = 0;  // a Sunday
    return t;
  }());
  EXPECT_EQ(LocalToUtc(DateTime{}), DateTime{});
  if (old) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace phonaria
