/*
 * Shows the modal dialog for adding or changing an event and returns the entry the user confirmed,
 * or nothing. EventFormFor turns the given entry into field values, the controls are built from
 * them, and two handlers are registered before the dialog opens. The OK handler reads the controls
 * back into a fresh form and hands it to ApplyEventForm, which either yields an entry or a refusal
 * text. The result waits in a local variable until the modal loop ends.
 */
#include "pages/vcalendar/event_dialog.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "app/remote_dialog.h"
#include "app/ui.h"

namespace phonaria {

namespace {

// The position in this list is the repeat number itself, passed as the selection and read back
// from it, so items cannot be reordered freely.
constexpr std::array<std::string_view, 5> kRepeatItems = {"一次性", "每天", "每周", "每月", "每年"};
constexpr std::array<std::string_view, 7> kWeekdayBoxNames = {"星期日", "星期一", "星期二", "星期三",
                                                              "星期四", "星期五", "星期六"};

}  // namespace

std::optional<CalendarEntry> EditEvent(std::optional<CalendarEntry> entry) {
  const EventForm form = EventFormFor(entry, LocalNow());
  RemoteDialog dialog("日程安排", 250, 196);
  auto label = [&dialog](int id, int x, int y, int w, std::string_view text) {
    // The offset of 10000 gives each label an id apart from that of the control it describes. The
    // text sits 2 units lower to line up with the taller control beside it.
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
    // Boxes stand 33 units apart and are 32 wide: the last one starts at 12 + 6 * 33 = 210 and
    // ends at 242, just inside the group's right edge at 243.
    DialogControl box = MakeControl(kCtlWeekdays[day], ControlKind::Check, 12 + static_cast<int>(day) * 33, 92, 32,
                                    10, std::string(kWeekdayBoxNames[day]));
    box.checked = form.weekdays[day];
    // Sets the state for the first display only; the select handler below keeps it in step
    // afterwards.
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
    // Only enables or disables the boxes. Their check marks stay, so the days are still there if
    // the user switches back to weekly.
    for (int id : kCtlWeekdays) dialog.Enable(id, weekly);
  });
  std::optional<CalendarEntry> saved;
  // Captures by reference, which holds because ShowModal runs inside this function while `entry`,
  // `saved` and `dialog` are still alive.
  dialog.On(kIdOk, "click", [&](const DialogEvent&) {
    EventForm now_form;
    now_form.repeat = dialog.GetSelection(kCtlRepeat);
    now_form.category = dialog.GetSelection(kCtlCategory);
    // A selection outside the list, such as -1 for none, falls back to the one-time repeat here
    // and to category 2 below, so later code gets a valid index.
    if (now_form.repeat < 0 || now_form.repeat > 4) now_form.repeat = 0;
    if (now_form.category < 0 || now_form.category > 3) now_form.category = 2;
    now_form.start_date = dialog.GetText(kCtlStartDate);
    now_form.start_time = dialog.GetText(kCtlStartTime);
    now_form.end_date = dialog.GetText(kCtlEndDate);
    now_form.end_time = dialog.GetText(kCtlEndTime);
    // Disabled boxes are read as well, so the form may carry days even when the repeat is not
    // weekly.
    for (std::size_t day = 0; day < 7; ++day) now_form.weekdays[day] = dialog.IsChecked(kCtlWeekdays[day]);
    now_form.description = dialog.GetText(kCtlDescription);
    now_form.alarm = dialog.IsChecked(kCtlAlarm);
    EventResult result = ApplyEventForm(now_form, entry, LocalNow());
    if (!result.entry) {
      Ui::MessageBox(result.refusal, MessageIcon::kInformation, MessageButtons::kOk);
      // Returns without ending the dialog, so after a refusal the user can correct the input and
      // try again.
      return;
    }
    saved = std::move(result.entry);
    dialog.EndDialog(kIdOk);
  });
  // Anything but OK counts as cancelled, and the caller gets no entry.
  if (dialog.ShowModal() != kIdOk) return std::nullopt;
  return saved;
}

}  // namespace phonaria
