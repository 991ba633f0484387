// The calendar page's document and order.
#include <gtest/gtest.h>

#include "pages/vcalendar/calendar_view.h"

namespace phonaria {
namespace {

// Checks the calendar page as HTML text. Entries are built in memory, ordered by SortedEventOrder
// and passed with that order and the page state to CalendarPageHtml, whose output is searched for
// fragments. The data-p number of a row is its position in the order, not the index of its entry.
CalendarEntry Entry(std::string description, int day) {
  CalendarEntry e;
  e.description = std::move(description);
  e.presence = InLocal;
  e.localFileName = std::to_string(day) + ".vcs";
  if (day > 0) {
    e.start.year = 2026;
    e.start.month = 5;
    e.start.day = static_cast<std::uint16_t>(day);
  }
  return e;
}

TEST(CalendarViewTest, RowsShowEscapedTextsMarksAndWeekdays) {
  std::vector<CalendarEntry> entries = {Entry("<img src=x onerror=alert(1)>", 3), Entry("", 1)};
  entries[0].repeat = 2;
  // Index 1 is Monday and index 5 is Friday, which gives "一 五" in the row.
  entries[0].weekdays = {0, 1, 0, 0, 0, 1, 0};
  entries[0].alarm = 1;
  entries[0].presence = InLocal | OnPhone;
  CalendarEntry invalid;
  invalid.valid = false;
  invalid.presence = OnPhone;
  invalid.phoneId = "9.vcs";
  entries.push_back(invalid);
  CalendarPageState state;
  state.phone_read = true;
  const std::vector<std::size_t> order = SortedEventOrder(entries, 6, true);
  // Entry 2 has no date, entry 1 starts on 1 May and entry 0 on 3 May, so ascending order is the
  // reverse of the vector.
  EXPECT_EQ(order, (std::vector<std::size_t>{2, 1, 0}));  // no start sorts first
  const std::string html = CalendarPageHtml(state, entries, order);
  EXPECT_EQ(html.find("<img src=x"), std::string::npos);
  EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;</td>"), std::string::npos);
  EXPECT_NE(html.find("每周 一 五"), std::string::npos);
  // The invalid entry is counted too.
  EXPECT_NE(html.find("共3条日程"), std::string::npos);
  EXPECT_NE(html.find("<col data-c=\"/vcalendar/id=\">"), std::string::npos);
  const std::size_t second = html.find(" data-p=1>\n");
  ASSERT_NE(second, std::string::npos);
  // Both searches start at the second row, which is entry 1 with its empty description. Equal
  // offsets mean that the row's first link cell is the one holding the placeholder.
  EXPECT_EQ(html.find("<td class=lk tabindex=0>[无]</td>", second), html.find("<td class=lk", second));
  EXPECT_NE(html.find("[无效]"), std::string::npos);
  EXPECT_EQ(html.find("data-p=0"), std::string::npos);  // the invalid row has no link
  EXPECT_NE(html.find("<col width=\"20\" data-c=\"/vcalendar/onalarm=\">"), std::string::npos);
  EXPECT_NE(html.find(" data-p=2>\n"), std::string::npos);
  EXPECT_NE(html.find("2026-05-03 00:00:00"), std::string::npos);
  EXPECT_EQ(SortedEventOrder(entries, 6, false), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(CalendarViewTest, AnEmptyListAndTheHelp) {
  CalendarPageState state;
  std::string html = CalendarPageHtml(state, {}, {});
  EXPECT_NE(html.find("没有日程"), std::string::npos);
  EXPECT_EQ(html.find("全部删除"), std::string::npos);
  state.help = true;
  // A folder name with markup in it shows that the path in the help text is escaped like the entry
  // texts.
  state.folder = "/data/<b>/Calendar/";
  html = CalendarPageHtml(state, {}, {});
  EXPECT_NE(html.find("/data/&lt;b&gt;/Calendar/"), std::string::npos);
  EXPECT_NE(html.find("/vcalendar/help=0"), std::string::npos);
  EXPECT_NE(html.find("关闭帮助"), std::string::npos);
}

}  // namespace
}  // namespace phonaria
