/*
 * Moves calendar entries between the phone and the store, either as files or as numbered objects,
 * depending on whether the link has its extension disabled. OpenCalendarSide has to succeed before
 * files are read or written, because the file calls pass bare names and rely on the current
 * folder. ReadPhoneCalendar then picks one of two readers, which merge what they find into the
 * store and report their counts through references. CopyAllToPhone goes the other way.
 */
#include "pages/vcalendar/calendar_sync.h"

#include <string>

#include "app/ui.h"
#include "pages/list_sync/list_sync.h"
#include "pages/list_sync/sync_commands.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// Attempts per object index that answers with an entry that does not parse.
constexpr int kObjectAttempts = 5;

std::string Progress(int i, int n) {
  return "读取日程(第" + std::to_string(i) + "/" + std::to_string(n) + "条)...";
}

// An id the phone holds that could not be read: it stays taken.
CalendarEntry Unread(std::string id) {
  // Marked as on the phone and given its id, so a search for a free phone id passes over it, while
  // valid = false keeps it from being taken for a real event.
  CalendarEntry entry;
  entry.valid = false;
  entry.presence = OnPhone;
  entry.phoneId = std::move(id);
  return entry;
}

// Walks the indexes from 1 to the count the phone reports. False means only that the count was not
// answered; trouble with a single index does not stop the walk.
bool ReadObjects(CalendarStore& store, PhoneLink& link, int& taken, int& count) {
  const std::optional<int> n = link.QueryObjectCount("vcs");
  if (!n) return false;
  count = *n;
  for (int i = 1; i <= count; ++i) {
    SetStatusText(Progress(i, count));
    const std::string id = std::to_string(i) + ".vcs";
    // An index whose command kept failing, or that holds something unreadable, is not free:
    // it enters as an invalid entry so that nothing is written over it.
    bool occupied = false;
    for (int attempt = 0; attempt < kObjectAttempts; ++attempt) {
      PhoneLink::CalendarSlot slot = link.ReadCalendarSlot(i);
      if (slot.state == PhoneLink::CalendarSlot::State::kEmpty) break;
      occupied = true;
      if (slot.state == PhoneLink::CalendarSlot::State::kFailed) continue;
      CalendarEntry entry = CalendarEntry::Parse(slot.text);
      // Text that does not parse is read again, up to five attempts in all, with the index still
      // marked occupied.
      if (!entry.valid) continue;
      entry.presence = OnPhone;
      entry.phoneId = id;
      store.MergeFromPhone(std::move(entry));
      ++taken;
      // Cleared after a good read, or the index would be entered a second time as unreadable.
      occupied = false;
      break;
    }
    if (occupied) store.MergeFromPhone(Unread(id));
  }
  return true;
}

bool ReadFiles(CalendarStore& store, PhoneLink& link, int& taken, int& count) {
  std::optional<FolderEntryList> files = link.ListFolder(".vcs", false);
  if (!files) return false;
  count = static_cast<int>(files->size());
  for (int i = 0; i < count; ++i) {
    const std::string& name = (*files)[static_cast<std::size_t>(i)].name;
    SetStatusText(Progress(i + 1, count));
    std::optional<std::string> text = link.ReadCalendarFile(name);
    if (!text) {
      store.MergeFromPhone(Unread(name));
      continue;
    }
    // Unlike an object, a file is read and parsed once. If its text does not parse it still enters
    // under its name, so the name stays taken.
    CalendarEntry entry = CalendarEntry::Parse(*text);
    entry.presence = OnPhone;
    entry.phoneId = name;
    store.MergeFromPhone(std::move(entry));
    ++taken;
  }
  return true;
}

}  // namespace

bool OpenCalendarSide(PhoneLink& link) {
  // The test order matters: with the extension disabled, no folder change is sent at all.
  if (link.ExtensionDisabled || link.ChangeFolder(kCalendarFolder, false)) return true;
  SetStatusText("访问日程失败");
  return false;
}

// Nothing is cleared here, so the caller must have made the store forget its phone side first. The
// result text shows entries taken over the number reported: 7 good objects among 10 indexes give
// "7/10".
bool ReadPhoneCalendar(CalendarStore& store, PhoneLink& link) {
  SetStatusText("读取日程信息...");
  int taken = 0, count = 0;
  const bool read = link.ExtensionDisabled ? ReadObjects(store, link, taken, count) : ReadFiles(store, link, taken, count);
  SetStatusText(read ? "从手机读出共" + std::to_string(taken) + "/" + std::to_string(count) + "条日程"
                     : std::string("读取日程信息失败"));
  return read;
}

bool CopyAllToPhone(CalendarStore& store, PhoneLink& link) {
  return CopyLocalOnlyToPhone(store, link, [](const CalendarEntry&) { return true; }, WalkProgress("同步日程"));
}

}  // namespace phonaria
