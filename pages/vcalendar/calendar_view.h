// The calendar page's document as a pure function of plain values: the counts column, the
// link bar, the table of entries (or the help text), and the display order.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "formats/calendar_entry.h"

namespace phonaria {

inline constexpr int kDefaultCalendarSortColumn = 6;

struct CalendarPageState {
  bool help = false;
  bool phone_read = false;
  int sort_column = kDefaultCalendarSortColumn;
  bool ascending = true;
  std::string folder;  // the local files' folder, as shown in the help
};

// The whole document; `order` holds store indices in display order, the links name
// positions in it.
std::string CalendarPageHtml(const CalendarPageState& state, std::span<const CalendarEntry> entries,
                             std::span<const std::size_t> order);

// "每周 一 五" and the like: the repeat's shown name and, for weekly repeat, the set days.
std::string RepeatText(const CalendarEntry& entry);

// The display order: by the column's key, stable. Columns outside 0..7 sort by start.
std::vector<std::size_t> SortedEventOrder(std::span<const CalendarEntry> entries, int column, bool ascending);

}  // namespace phonaria
