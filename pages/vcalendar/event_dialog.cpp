#include "pages/vcalendar/event_dialog.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <utility>

#include "app/remote_dialog.h"
#include "app/ui.h"

namespace phonaria {

namespace {

constexpr std::array<std::string_view, 5> kRepeatItems = {"一次性", "每天", "每周", "每月", "每年"};
constexpr std::array<std::string_view, 7> kWeekdayBoxNames = {"星期日", "星期一", "星期二", "星期三",
                                                              "星期四", "星期五", "星期六"};
constexpr int kWeekly = 2;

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
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// "yyyy-mm-dd" and "H:mm" into one record, seconds 0.
std::optional<DateTime> Combine(std::string_view date, std::string_view time) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const auto colon = time.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto year = Number(date.substr(0, 4), 1900, 9999), month = Number(date.substr(5, 2), 1, 12),
             day = Number(date.substr(8, 2), 1, 31), hour = Number(time.substr(0, colon), 0, 23),
             minute = Number(time.substr(colon + 1), 0, 59);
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
  tm.tm_mday = now.day + 1;
  tm.tm_hour = now.hour;
  tm.tm_min = now.minute;
  tm.tm_sec = now.second;
  tm.tm_isdst = -1;
  std::mktime(&tm);  // normalises the day after the month's last
  return DateTimeFromTm(tm);
}

}  // namespace

DateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return DateTimeFromTm(tm);
}

EventForm EventFormFor(const std::optional<CalendarEntry>& entry, const DateTime& now) {
  EventForm form;
  const DateTime tomorrow = Tomorrow(now);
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
  if (form.repeat == 0) {
    if (CompareDateTime(*end, *start) < 0) return {std::nullopt, "起始日期不能大于结束日期"};
    if (CompareDateTime(*start, now) < 0) return {std::nullopt, "日程的时间已过，闹铃无效"};
  }
  CalendarEntry result = entry ? std::move(*entry) : CalendarEntry{};
  result.category = form.category;
  result.description = form.description;
  result.repeat = form.repeat;
  result.alarm = form.alarm ? 1 : 0;
  result.start = *start;
  result.end = *end;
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

std::optional<CalendarEntry> EditEvent(std::optional<CalendarEntry> entry) {
  const EventForm form = EventFormFor(entry, LocalNow());
  RemoteDialog dialog("日程安排", 250, 196);
  auto label = [&dialog](int id, int x, int y, int w, std::string_view text) {
    dialog.AddControl(MakeControl(id + 10000, ControlKind::Static, x, y + 2, w, 8, std::string(text)));
  };
  auto combo = [&dialog](int id, int x, int y, auto names, int selected) {
    DialogControl c = MakeControl(id, ControlKind::Combo, x, y, 80, 60);
    for (std::string_view name : names) c.items.emplace_back(name);
    c.selected = selected;
    dialog.AddControl(std::move(c));
  };
  auto picker = [&dialog](int id, int x, int y, int w, DateTimeMode mode, std::string text) {
    DialogControl c = MakeControl(id, ControlKind::DateTime, x, y, w, 13, std::move(text));
    c.date_mode = mode;
    dialog.AddControl(std::move(c));
  };
  label(kCtlRepeat, 7, 7, 50, "计划任务(&C):");
  combo(kCtlRepeat, 60, 7, kRepeatItems, form.repeat);
  label(kCtlCategory, 7, 25, 50, "类别(&T):");
  combo(kCtlCategory, 60, 25, kCalendarCategoryNames, form.category);
  label(kCtlStartDate, 7, 43, 50, "开始时间(&S):");
  picker(kCtlStartDate, 60, 43, 80, DateTimeMode::kDate, form.start_date);
  picker(kCtlStartTime, 146, 43, 40, DateTimeMode::kTime, form.start_time);
  label(kCtlEndDate, 7, 61, 50, "结束时间(&E):");
  picker(kCtlEndDate, 60, 61, 80, DateTimeMode::kDate, form.end_date);
  picker(kCtlEndTime, 146, 61, 40, DateTimeMode::kTime, form.end_time);
  dialog.AddControl(MakeControl(kCtlWeekGroup, ControlKind::Group, 7, 79, 236, 30, "星期"));
  for (std::size_t day = 0; day < 7; ++day) {
    DialogControl box = MakeControl(kCtlWeekdays[day], ControlKind::Check, 12 + static_cast<int>(day) * 33, 92, 32,
                                    10, std::string(kWeekdayBoxNames[day]));
    box.checked = form.weekdays[day];
    box.enabled = form.repeat == kWeekly;
    dialog.AddControl(std::move(box));
  }
  label(kCtlDescription, 7, 113, 50, "说明:");
  dialog.AddControl(MakeControl(kCtlDescription, ControlKind::MultiEdit, 7, 124, 236, 36, form.description));
  DialogControl alarm = MakeControl(kCtlAlarm, ControlKind::Check, 7, 165, 60, 10, "闹铃(&A)");
  alarm.checked = form.alarm;
  dialog.AddControl(std::move(alarm));
  DialogControl ok = MakeControl(kIdOk, ControlKind::Button, 137, 177, 50, 14, "确定");
  ok.default_button = true;
  dialog.AddControl(std::move(ok));
  dialog.AddControl(MakeControl(kIdCancel, ControlKind::Button, 193, 177, 50, 14, "取消"));

  dialog.On(kCtlRepeat, "select", [&dialog](const DialogEvent&) {
    const bool weekly = dialog.GetSelection(kCtlRepeat) == kWeekly;
    for (int id : kCtlWeekdays) dialog.Enable(id, weekly);
  });
  std::optional<CalendarEntry> saved;
  dialog.On(kIdOk, "click", [&](const DialogEvent&) {
    EventForm now_form;
    now_form.repeat = dialog.GetSelection(kCtlRepeat);
    now_form.category = dialog.GetSelection(kCtlCategory);
    if (now_form.repeat < 0 || now_form.repeat > 4) now_form.repeat = 0;
    if (now_form.category < 0 || now_form.category > 3) now_form.category = 2;
    now_form.start_date = dialog.GetText(kCtlStartDate);
    now_form.start_time = dialog.GetText(kCtlStartTime);
    now_form.end_date = dialog.GetText(kCtlEndDate);
    now_form.end_time = dialog.GetText(kCtlEndTime);
    for (std::size_t day = 0; day < 7; ++day) now_form.weekdays[day] = dialog.IsChecked(kCtlWeekdays[day]);
    now_form.description = dialog.GetText(kCtlDescription);
    now_form.alarm = dialog.IsChecked(kCtlAlarm);
    EventResult result = ApplyEventForm(now_form, entry, LocalNow());
    if (!result.entry) {
      Ui::MessageBox(result.refusal, MessageIcon::kInformation, MessageButtons::kOk);
      return;
    }
    saved = std::move(result.entry);
    dialog.EndDialog(kIdOk);
  });
  if (dialog.DoModal() != kIdOk) return std::nullopt;
  return saved;
}

}  // namespace phonaria
