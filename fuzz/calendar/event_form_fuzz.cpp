// The event dialog's values as the browser posts them (any text in the date and time pickers
// and the description): the form is refused with a reason or gives an entry whose times are
// real, whose one-time span runs forward from now, whose file reads back to it, and which the
// dialog shows again as a form that gives the same entry.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "formats/calendar_entry.h"
#include "formats/text_encoding.h"
#include "pages/vcalendar/event_form.h"
#include "fuzz/fuzz_check.h"

namespace {

bool Real(const phonaria::DateTime& t) {
  return t.year >= 1900 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
         t.hour <= 23 && t.minute <= 59 && t.second == 0;
}

// A picker's text: mostly near its wire form, so that the checks past the parsing are reached.
std::string PickerText(FuzzedDataProvider& input, bool date) {
  if (input.ConsumeBool()) return input.ConsumeRandomLengthString(16);
  char text[48];
  const int a = input.ConsumeIntegralInRange(-1, 10000), b = input.ConsumeIntegralInRange(-1, 100);
  const int c = input.ConsumeIntegralInRange(-1, 40);
  if (date) std::snprintf(text, sizeof text, "%04d-%02d-%02d", a, b, c);
  else std::snprintf(text, sizeof text, input.ConsumeBool() ? "%d:%02d" : "%02d:%02d", c, b);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  phonaria::EventForm form;
  form.repeat = input.ConsumeIntegralInRange(0, 4);
  form.category = input.ConsumeIntegralInRange(0, 3);
  form.start_date = PickerText(input, true);
  form.start_time = PickerText(input, false);
  form.end_date = PickerText(input, true);
  form.end_time = PickerText(input, false);
  for (bool& day : form.weekdays) day = input.ConsumeBool();
  form.alarm = input.ConsumeBool();
  // The browser's JSON carries well-formed text only.
  form.description = phonaria::Utf16ToUtf8(phonaria::Utf8ToUtf16(input.ConsumeRandomLengthString(80)));
  phonaria::DateTime now;
  now.year = 2009;
  now.month = 9;
  now.day = 28;
  now.hour = 10;
  now.minute = 30;
  std::optional<phonaria::CalendarEntry> entry;
  if (input.ConsumeBool()) entry = phonaria::CalendarEntry::Parse(input.ConsumeRemainingBytesAsString());

  const phonaria::EventResult result = phonaria::ApplyEventForm(form, entry, now);
  Check(result.entry.has_value() == result.refusal.empty());
  if (!result.entry) return 0;
  const phonaria::CalendarEntry& made = *result.entry;
  Check(Real(made.start) && Real(made.end));
  Check(made.repeat == form.repeat && made.category == form.category && made.alarm == (form.alarm ? 1 : 0));
  if (made.repeat == 0) {
    Check(phonaria::CompareDateTime(made.end, made.start) >= 0);
    Check(phonaria::CompareDateTime(made.start, now) >= 0);
  }
  if (made.repeat == phonaria::kWeekly) {
    bool any = false;
    for (int day : made.weekdays) any = any || day != 0;
    Check(any);
  }

  const phonaria::CalendarEntry back = phonaria::CalendarEntry::Parse(made.ToText());
  Check(back.valid);
  Check(back.start == made.start && back.end == made.end);
  Check(back.repeat == made.repeat && back.category == made.category && back.alarm == made.alarm);
  std::string description = made.description;
  std::erase(description, '\0');
  Check(back.description == description);
  if (made.repeat == phonaria::kWeekly) Check(back.weekdays == made.weekdays);

  const phonaria::EventForm shown = phonaria::EventFormFor(made, now);
  const phonaria::EventResult again = phonaria::ApplyEventForm(shown, made, now);
  Check(again.entry.has_value());
  Check(again.entry->start == made.start && again.entry->end == made.end);
  Check(again.entry->repeat == made.repeat && again.entry->description == made.description);
  return 0;
}
