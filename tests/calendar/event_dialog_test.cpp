// The event dialog's rules as a table: what a form gives or why it is refused.
#include <gtest/gtest.h>

#include "pages/vcalendar/event_dialog.h"

namespace phonaria {
namespace {

// Checks the two directions of the event dialog: EventFormFor turns a stored entry, or none, into
// form texts, and ApplyEventForm turns a form back into an entry or a refusal message. Both take
// the current time as an argument, so the tests pass fixed times and do not depend on the clock.
DateTime At(int year, int month, int day, int hour, int minute) {
  DateTime t;
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint16_t>(month);
  t.day = static_cast<std::uint16_t>(day);
  t.hour = static_cast<std::uint16_t>(hour);
  t.minute = static_cast<std::uint16_t>(minute);
  return t;
}

// The table's rows are set around this minute: 12:29 on the same day is past, while 12:30 is not.
const DateTime kNow = At(2026, 3, 10, 12, 30);

struct Case {
  const char* what;
  int repeat;
  const char* start_date;
  const char* start_time;
  const char* end_date;
  const char* end_time;
  const char* refusal;  // empty: accepted
};

TEST(EventDialogTest, FormsAreAcceptedOrRefusedByTheRules) {
  // Dates and times must be well formed whatever the repeat value, as the rows with hour 24 and
  // minute "5" show; an hour of one digit, as in "9:59", is fine. The order of start and end and
  // the check for a past time bind only one-time entries: 12:29 is refused with repeat 0 and
  // accepted with repeat 1.
  const Case cases[] = {
      {"end before start", 0, "2026-03-11", "10:00", "2026-03-11", "9:59", "起始日期不能大于结束日期"},
      {"end equal to start", 0, "2026-03-11", "10:00", "2026-03-11", "10:00", ""},
      {"one-time entry a minute ago", 0, "2026-03-10", "12:29", "2026-03-10", "13:00", "日程的时间已过，闹铃无效"},
      {"the same entry daily", 1, "2026-03-10", "12:29", "2026-03-10", "13:00", ""},
      {"repeating with end before start", 3, "2026-03-11", "10:00", "2026-03-01", "9:00", ""},
      {"starting now", 0, "2026-03-10", "12:30", "2026-03-10", "12:30", ""},
      {"month 13", 0, "2026-13-01", "10:00", "2026-03-11", "10:00", "请输入正确的日期和时间"},
      {"hour 24", 1, "2026-03-11", "24:00", "2026-03-11", "10:00", "请输入正确的日期和时间"},
      {"minute of one digit", 1, "2026-03-11", "9:5", "2026-03-11", "10:00", "请输入正确的日期和时间"},
  };
  for (const Case& c : cases) {
    EventForm form;
    form.repeat = c.repeat;
    form.start_date = c.start_date;
    form.start_time = c.start_time;
    form.end_date = c.end_date;
    form.end_time = c.end_time;
    const EventResult result = ApplyEventForm(form, std::nullopt, kNow);
    EXPECT_EQ(result.refusal, c.refusal) << c.what;
    // An entry and a refusal exclude each other: exactly one of them is given for each form.
    EXPECT_EQ(result.entry.has_value(), std::string_view(c.refusal).empty()) << c.what;
  }
}

TEST(EventDialogTest, WeeklyWithNoDayGetsMondayAndAnEditKeepsItsNames) {
  CalendarEntry stored;
  stored.presence = InLocal | OnPhone;
  stored.localFileName = "4.vcs";
  stored.phoneId = "7.vcs";
  stored.repeat = 2;
  stored.weekdays = {0, 0, 0, 0, 0, 1, 0};
  // 11 March 2026 is a Wednesday, so the Monday expected below is a fixed default and not the
  // weekday of the start.
  stored.start = At(2026, 3, 11, 9, 0);
  stored.end = At(2026, 3, 11, 10, 0);
  EventForm form = EventFormFor(stored, kNow);
  EXPECT_EQ(form.start_date, "2026-03-11");
  EXPECT_EQ(form.start_time, "9:00");
  EXPECT_TRUE(form.weekdays[5]);
  form.weekdays = {};
  form.description = "周会";
  const EventResult result = ApplyEventForm(form, stored, kNow);
  ASSERT_TRUE(result.entry);
  EXPECT_EQ(result.entry->weekdays, (std::array<int, 7>{0, 1, 0, 0, 0, 0, 0}));
  // The form has no file name or phone id; both come from the stored entry passed beside it, so an
  // edit stays tied to its file and its phone entry.
  EXPECT_EQ(result.entry->localFileName, "4.vcs");
  EXPECT_EQ(result.entry->phoneId, "7.vcs");
  EXPECT_EQ(result.entry->description, "周会");
  EXPECT_EQ(result.entry->start.second, 0);
}

TEST(EventDialogTest, ANewFormAndAnOutOfRangeStoredTimeGetTomorrowNow) {
  // February 2026 has 28 days, so tomorrow crosses into March while the time of day stays 23:05.
  const EventForm fresh = EventFormFor(std::nullopt, At(2026, 2, 28, 23, 5));
  EXPECT_EQ(fresh.start_date, "2026-03-01");
  EXPECT_EQ(fresh.start_time, "23:05");
  EXPECT_EQ(fresh.end_date, "2026-03-01");
  EXPECT_EQ(fresh.category, 2);
  EXPECT_EQ(fresh.repeat, 0);
  EXPECT_TRUE(fresh.alarm);

  CalendarEntry odd;
  // Month 13 and hour 99 make the start unusable, and the whole of it is replaced by tomorrow at
  // the current time. The end is judged on its own and keeps its stored value.
  odd.start = At(2026, 13, 1, 99, 0);
  odd.end = At(2026, 4, 2, 8, 15);
  odd.description = "x";
  const EventForm form = EventFormFor(odd, kNow);
  EXPECT_EQ(form.start_date, "2026-03-11");
  EXPECT_EQ(form.start_time, "12:30");
  EXPECT_EQ(form.end_date, "2026-04-02");
  EXPECT_EQ(form.end_time, "8:15");
}

}  // namespace
}  // namespace phonaria
