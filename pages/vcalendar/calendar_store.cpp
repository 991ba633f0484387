/*
 * Supplies the calendar's own rules to the shared PresenceStore, which calls back into them when
 * it saves, removes or merges entries. An entry's phone id serves both ways of access: as a file
 * name, or through its leading number as an object index. When files are used, the phone's
 * calendar folder must already be current, since ids carry no path.
 */
#include "pages/vcalendar/calendar_store.h"

#include "app/settings/settings.h"
#include "formats/ascii_case.h"
#include "formats/byte_view.h"
#include "pages/list_sync/list_sync.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

constexpr std::string_view kExtension = ".vcs";

bool SameTime(const DateTime& a, const DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

}  // namespace

// Weekdays count only for repeat 2: two daily entries with different day flags are still the same
// event. Descriptions match regardless of case.
bool SameEvent(const CalendarEntry& a, const CalendarEntry& b) {
  return EqualsNoCase(a.description, b.description) && a.alarm == b.alarm && SameTime(a.start, b.start) &&
         SameTime(a.end, b.end) && a.category == b.category && a.repeat == b.repeat &&
         (a.repeat != 2 || a.weekdays == b.weekdays);
}

std::string CalendarStore::LocalFolder() { return SystemFolder() + "Calendar/"; }

void CalendarStore::LoadLocal() {
  LoadLocalFiles(kExtension, [](std::string_view text) { return CalendarEntry::Parse(text); });
}

bool CalendarStore::WriteOnPhone(const CalendarEntry&, const std::string& id, const std::string& text,
                                 PhoneLink& link) const {
  // For objects the id "3.vcs" becomes index 3. An id without a leading number, or with one below
  // 1, fails before anything is sent.
  if (!link.ExtensionDisabled) return link.PutFile(id, BytesOf(text), {});
  const std::optional<int> index = LeadingNumber(id);
  return index && *index >= 1 && link.WriteCalendarObject(*index, BytesOf(text));
}

bool CalendarStore::DeleteOnPhone(const CalendarEntry& entry, PhoneLink& link) const {
  if (!link.ExtensionDisabled) return link.DeleteFile(entry.phoneId);
  const std::optional<int> index = LeadingNumber(entry.phoneId);
  // An object is deleted by writing its index with no content.
  return index && *index >= 1 && link.WriteCalendarObject(*index, std::nullopt);
}

bool CalendarStore::Pairs(const CalendarEntry& local, const CalendarEntry& phone) const {
  return local.valid && SameEvent(local, phone);
}

// The filter accepts every entry, so ids held by invalid ones count as taken too.
std::string CalendarStore::FreeName(int purpose) const {
  return FreeNameAmong(purpose, 1, kExtension, [](const CalendarEntry&) { return true; });
}

}  // namespace phonaria
