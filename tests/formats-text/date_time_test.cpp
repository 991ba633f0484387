#include "formats/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace phonaria {
namespace {

DateTime Make(int y, int mo, int d, int h, int mi, int s) {
  DateTime t;
  t.year = static_cast<std::uint16_t>(y);
  t.month = static_cast<std::uint16_t>(mo);
  t.day = static_cast<std::uint16_t>(d);
  t.hour = static_cast<std::uint16_t>(h);
  t.minute = static_cast<std::uint16_t>(mi);
  t.second = static_cast<std::uint16_t>(s);
  return t;
}

TEST(DateTimeTest, FormatsBothForms) {
  EXPECT_EQ(FormatDateTime(Make(9, 9, 28, 18, 15, 44)), "09-09-28 18:15:44");
  EXPECT_EQ(FormatDateTime(Make(2009, 9, 28, 18, 15, 44)), "2009-09-28 18:15:44");
  EXPECT_EQ(FormatIsoDateTime(Make(2009, 9, 28, 18, 15, 44)), "20090928T181500Z");
  // Month 0 means no date, whatever the other fields hold.
  EXPECT_EQ(FormatDateTime(Make(9, 0, 28, 18, 15, 44)), "");
  EXPECT_EQ(FormatIsoDateTime(Make(2009, 0, 28, 18, 15, 44)), "");
}

TEST(DateTimeTest, ParsesIsoText) {
  struct Case {
    const char* text;
    DateTime expected;
  } cases[] = {
      {"20090928T181544Z", Make(2009, 9, 28, 18, 15, 44)},
      {"20090928T181544", Make(2009, 9, 28, 18, 15, 44)},
      {"20090928T18154", DateTime{}},  // 14 characters: nothing read
      {"20091001", DateTime{}},
      {"2009x928T1815449999", Make(2009, 0, 28, 18, 15, 44)},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIsoDateTime(c.text), c.expected) << c.text;
}

TEST(DateTimeTest, ParsesClockAndListForms) {
  EXPECT_EQ(ParseClockText("09/09/28,18:15:44"), Make(9, 9, 28, 18, 15, 44));
  EXPECT_EQ(ParseClockText("09-09-28 18:15:44"), Make(9, 9, 28, 18, 15, 44));
  EXPECT_EQ(ParseClockText("09-09-28 18:15:4"), DateTime{});  // 16 characters
  EXPECT_EQ(ParseClockText(""), DateTime{});
  // Round trip through the list form.
  DateTime t = Make(9, 12, 31, 23, 59, 58);
  EXPECT_EQ(ParseClockText(FormatDateTime(t)), t);
}

TEST(DateTimeTest, ComparesFieldsInOrderIgnoringWeekdayAndMilliseconds) {
  DateTime a = Make(2009, 9, 28, 12, 30, 0);
  DateTime b = a;
  b.dayOfWeek = 3;
  b.milliseconds = 999;
  EXPECT_EQ(CompareDateTime(a, b), 0);
  EXPECT_EQ(CompareDateTime(Make(2009, 9, 28, 12, 30, 1), a), 1);
  EXPECT_EQ(CompareDateTime(a, Make(2010, 1, 1, 0, 0, 0)), -1);
  EXPECT_EQ(CompareDateTime(Make(2009, 10, 1, 0, 0, 0), Make(2009, 9, 30, 23, 59, 59)), 1);
}

}  // namespace
}  // namespace phonaria

namespace phonaria {
namespace {

TEST(DateTimeTest, CountsAndAddsMinutesAlongTheCalendar) {
  struct Case {
    DateTime from, to;
    long long minutes;
  } cases[] = {
      {Make(2009, 10, 1, 8, 20, 59), Make(2009, 10, 1, 8, 30, 0), 10},  // seconds ignored
      {Make(2009, 12, 31, 23, 55, 0), Make(2010, 1, 1, 0, 5, 0), 10},
      {Make(2024, 2, 28, 0, 0, 0), Make(2024, 3, 1, 0, 0, 0), 2 * 1440},
      {Make(2023, 2, 28, 0, 0, 0), Make(2023, 3, 1, 0, 0, 0), 1440},
      {Make(2030, 6, 3, 8, 5, 0), Make(2030, 6, 3, 7, 5, 0), -60},
      {Make(1, 1, 1, 0, 0, 0), Make(9999, 12, 31, 23, 59, 0), 5258964959},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MinutesBetween(c.from, c.to), c.minutes) << FormatDateTime(c.from);
    DateTime back = c.to;
    back.second = c.from.second;
    EXPECT_EQ(AddMinutes(c.from, c.minutes), back) << FormatDateTime(c.from);
  }
  const DateTime notReal[] = {DateTime{}, Make(2009, 2, 29, 0, 0, 0), Make(2009, 13, 1, 0, 0, 0),
                              Make(2009, 1, 1, 24, 0, 0), Make(2009, 1, 1, 0, 60, 0)};
  for (const DateTime& t : notReal) {
    EXPECT_EQ(MinutesBetween(t, Make(2009, 1, 1, 0, 0, 0)), std::nullopt) << FormatDateTime(t);
    EXPECT_EQ(AddMinutes(t, 1), std::nullopt) << FormatDateTime(t);
  }
  EXPECT_EQ(AddMinutes(Make(9999, 12, 31, 23, 59, 0), 1), std::nullopt);
  EXPECT_EQ(AddMinutes(Make(2009, 1, 1, 0, 0, 0), 1LL << 62), std::nullopt);
}

TEST(DateTimeTest, LocalToUtcUsesTheTimeZone) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  ::setenv("TZ", "CST-8", 1);
  ::tzset();
  DateTime utc = LocalToUtc(Make(2009, 9, 28, 6, 15, 44));
  EXPECT_EQ(utc, [] {
    DateTime t = Make(2009, 9, 27, 22, 15, 44);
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
