/*
 * Turns calendar entries into the page's HTML and works out the order in which they are displayed.
 * SortedEventOrder yields store indexes sorted by a column, and the caller passes these to
 * CalendarPageHtml together with the same entries. That function fills the three parts of a
 * PageFrame: counts at the side, the link bar, and the content, which is help, an empty notice or
 * the table. The entries must not change between the two calls, because the indexes are used
 * without a bounds check.
 */
#include "pages/vcalendar/calendar_view.h"

#include <algorithm>
#include <tuple>

#include "app/kit/list_table.h"
#include "app/kit/page_frame.h"
#include "app/kit/page_html.h"
#include "app/kit/pictures.h"
#include "formats/text_encoding.h"
#include "pages/list_sync/list_sync.h"

namespace phonaria {

namespace {

// Pixels of a one-line row: its check marks and text.
constexpr int kRowHeight = 17;

// An index outside the names gives an empty text rather than a read past the end. The sign is
// tested before the cast, since -1 would turn into a huge unsigned number.
std::string_view Shown(std::span<const std::string_view> names, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                       : std::string_view();
}

// Tuples compare from left to right, so the fields run from year down to second: 31 January comes
// before 1 February because the month decides before the day is reached.
auto TimeKey(const DateTime& t) { return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second); }

void WriteHelp(std::string& html, const CalendarPageState& state) {
  const std::string arrow = PictureTag(Picture::Bullet);
  html += "<b>功能：</b><br><br>";
  html += arrow + "管理和备份手机日程。<br><br>";
  html += "<b>操作要点：</b><br><br>";
  html += arrow + "本地日程保存在: <b>" + HtmlEscape(state.folder) +
          "</b>文件夹，可以通过<a href=\"/settings=systemfolder\">设置系统文件夹</a>更改。"
          "日程保存在系统文件夹的Calendar子文件夹中。<br>";
  html += arrow + "如果出现“访问日程失败”的错误，请检查手机是否支持日程的文件访问，或重新连接手机后再试。<br>";
  html += arrow + "在程序打开手机日程后，请不要在手机上同时修改日程，以免两边的内容不一致。<br>";
  html += arrow + "读出手机日程后，按‘全部删除’，会同时删除手机和本地的所有日程，请慎重使用该功能。<br>";
}

}  // namespace

// Day flags are shown only for repeat 2, so flags left set on another kind of repeat stay
// invisible. A repeat number without a name gives an empty text.
std::string RepeatText(const CalendarEntry& entry) {
  std::string text(Shown(kCalendarRepeatNames, entry.repeat));
  if (entry.repeat == 2)
    for (std::size_t day = 0; day < 7; ++day)
      if (entry.weekdays[day]) text += " " + std::string(kWeekdayNames[day]);
  return text;
}

std::string CalendarPageHtml(const CalendarPageState& state, std::span<const CalendarEntry> entries,
                             std::span<const std::size_t> order) {
  // An entry held on both sides adds to both counts. With one local entry, one on the phone and
  // one on both, the side column shows 3 in total, 2 local and 2 on the phone.
  int local = 0, phone = 0;
  bool some_differ = false;
  for (const CalendarEntry& e : entries) {
    if (e.presence & InLocal) ++local;
    if (e.presence & OnPhone) ++phone;
    if (e.presence != (InLocal | OnPhone)) some_differ = true;
  }
  const bool any = !entries.empty();

  PageFrame frame{.title = "日程"};
  std::string& side = frame.side;
  if (any) {
    side += "共" + std::to_string(entries.size()) + "条日程<br>\n";
    side += "&nbsp;本地: " + std::to_string(local) + "<br>\n";
    side += "&nbsp;手机: " + std::to_string(phone) + "<br>\n";
  }
  std::string& links = frame.links;
  // While help is open, the only link is the one that closes it.
  if (!state.help) {
    links += LinkItemHtml("读出手机日程", "/vcalendar/read=mobile", false);
    links += LinkItemHtml(std::nullopt, std::nullopt, false);
    links += LinkItemHtml("添加日程", "/vcalendar/new", false);
    if (any) {
      links += LinkItemHtml(std::nullopt, std::nullopt, false);
      links += LinkItemHtml("全部删除", "/vcalendar/delete=all", false);
      if (state.phone_read && some_differ) links += LinkItemHtml(std::nullopt, std::nullopt, false);
      links += LinkItemHtml("同步到手机", "/vcalendar/sync=mobile", false);
      links += LinkItemHtml("同步到本地", "/vcalendar/sync=local", false);
    }
    links += LinkItemHtml(std::nullopt, std::nullopt, false);
  }
  links += LinkItemHtml(state.help ? "关闭帮助" : "操作说明", state.help ? "/vcalendar/help=0" : "/vcalendar/help=1", false);
  std::string& html = frame.content;

  if (state.help) {
    WriteHelp(html, state);
  } else if (!any) {
    html += EmptyListHtml("日程");
  } else {
    const int sort = state.sort_column;
    const int asc = state.ascending ? 1 : 0;
    // Eight widths for eight columns; the headers below and both kinds of row must keep the same
    // number and order. The column numbers 0 to 7 in the headers are the ones SortedEventOrder
    // switches on.
    ListTable table({20, 20, 20, 0, 30, 30, 110, 110}, kRowHeight, PresenceLinks("vcalendar", "onalarm"));
    std::string& head = table.html();
    head += SortHeaderHtml("vcalendar", 20, 0, PictureTag(Picture::Folder), 1, sort, asc);
    head += SortHeaderHtml("vcalendar", 20, 1, PictureTag(Picture::PhoneSmall), 1, sort, asc);
    head += SortHeaderHtml("vcalendar", 20, 2, PictureTag(Picture::Bell), 1, sort, asc);
    head += SortHeaderHtml("vcalendar", 0, 3, "说明", 0, sort, asc);
    head += SortHeaderHtml("vcalendar", 30, 4, "类别", 0, sort, asc);
    head += SortHeaderHtml("vcalendar", 30, 5, "规则", 0, sort, asc);
    head += SortHeaderHtml("vcalendar", 110, 6, "起始日期", 0, sort, asc);
    head += SortHeaderHtml("vcalendar", 110, 7, "结束日期", 0, sort, asc);
    head += "</tr>\n";
    for (std::size_t position = 0; position < order.size(); ++position) {
      // `position` is the place on the page and order[position] the place in the store. With order
      // {2, 0, 1} the first row shows entry 2 but is numbered 0, so a command from a row must be
      // mapped back through the same order.
      const CalendarEntry& e = entries[order[position]];
      const bool differs = RowDiffers(state.phone_read, e.presence);
      // An invalid entry gets its row without a position, since it has no contents to open.
      std::string& row = e.valid ? table.Row(differs, 1, position) : table.Row(differs);
      if (!e.valid) {
        // The notice stands in the description column, and the empty cells around it keep the row
        // at eight.
        row += "<td></td><td></td><td></td><td>[无效]</td><td></td><td></td><td></td><td></td></tr>\n";
        continue;
      }
      const std::string category(Shown(kCalendarCategoryNames, e.category));
      const std::string repeat = RepeatText(e);
      row += ListMarkCellHtml(e.presence & InLocal);
      row += ListMarkCellHtml(e.presence & OnPhone);
      // Only the value 1 gets a mark; any other alarm value leaves the cell blank.
      row += ListMarkCellHtml(e.alarm == 1);
      // A placeholder stands in for an empty description, so that the row's link still has text to
      // click.
      row += ListLinkCellHtml(e.description.empty() ? std::string("[无]") : HtmlEscape(e.description));
      row += "<td>" + HtmlEscape(category) + "</td>";
      row += "<td nowrap>" + HtmlEscape(repeat) + "</td>";
      row += "<td nowrap>" + HtmlEscape(FormatDateTime(e.start)) + "</td>";
      row += "<td nowrap>" + HtmlEscape(FormatDateTime(e.end)) + "</td></tr>\n";
      // The dates fit their columns; the names may not.
      table.Fit(4, TextWidth(category));
      table.Fit(5, TextWidth(repeat));
    }
    // Finished only after the last row, when every text has been measured.
    table.FinishInto(html);
  }
  return PageFrameHtml(frame);
}

// Sorts indexes instead of entries, so the store keeps its own order. A column outside 0 to 7
// becomes 6, the start time.
std::vector<std::size_t> SortedEventOrder(std::span<const CalendarEntry> entries, int column, bool ascending) {
  if (column < 0 || column > 7) column = 6;
  // Descriptions compare in the program's GBK byte order, converted once.
  std::vector<std::string> keys(entries.size());
  // The keys stay empty for other columns, which do not read them. Converting here costs one pass,
  // where converting in the comparison would repeat the work for each pair.
  if (column == 3)
    for (std::size_t i = 0; i < entries.size(); ++i) keys[i] = Utf8ToGbk(entries[i].description);
  auto compare = [&](std::size_t a, std::size_t b) -> int {
    const CalendarEntry& x = entries[a];
    const CalendarEntry& y = entries[b];
    // Needs only the less-than operator, so it serves plain numbers and time tuples alike; equal
    // keys give 0, which leaves the tie to SortedOrder.
    auto three_way = [](const auto& p, const auto& q) { return p < q ? -1 : q < p ? 1 : 0; };
    switch (column) {
      // The mask leaves either 0 or the side's bit, so in ascending order entries missing from
      // that side come first.
      case 0: return three_way(x.presence & InLocal, y.presence & InLocal);
      case 1: return three_way(x.presence & OnPhone, y.presence & OnPhone);
      case 2: return three_way(x.alarm, y.alarm);
      // The string comparison treats bytes as unsigned, so two-byte GBK characters come after
      // ASCII text.
      case 3: return keys[a].compare(keys[b]);
      case 4: return three_way(x.category, y.category);
      case 5: return three_way(x.repeat, y.repeat);
      case 7: return three_way(TimeKey(x.end), TimeKey(y.end));
      default: return three_way(TimeKey(x.start), TimeKey(y.start));
    }
  };
  return SortedOrder(entries.size(), compare, ascending);
}

}  // namespace phonaria
