// The calendar page's entries: held locally (one "%i.vcs" file under the data folder's
// "Calendar/"), on the phone (a file of its calendar folder, or a numbered object on models
// without the file extension), or both. Only the calendar page uses it; its tasks and
// commands take turns, so it has no lock.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "formats/calendar_entry.h"
#include "pages/list_sync/presence_store.h"

namespace phonaria {

class PhoneLink;

// Save, Remove, MergeFromPhone and ForgetPhone are PresenceStore's: on the phone an entry is
// a file of the current phone folder, or the object of its number when the link has the
// extension disabled; it pairs with an identical valid local-only entry; every entry is
// covered by ForgetPhone.
class CalendarStore : public PresenceStore<CalendarStore, CalendarEntry> {
 public:
  CalendarStore() = default;
  explicit CalendarStore(std::vector<CalendarEntry> entries) : PresenceStore(std::move(entries)) {}

  // The folder of the local files: the data folder + "Calendar/".
  static std::string LocalFolder();

  // Creates the local folder and appends every "*.vcs" file in it, in the order of their
  // numbers; unreadable files are skipped, unparsable ones enter as invalid entries.
  void LoadLocal();

  // The lowest free "%i.vcs" from 1 among the local names (InLocal) or phone ids (OnPhone).
  std::string FreeName(int purpose) const;

  std::span<const CalendarEntry> entries() const { return records(); }

 private:
  friend class PresenceStore<CalendarStore, CalendarEntry>;
  std::string FreeLocalName(const CalendarEntry&) const { return FreeName(InLocal); }
  std::string FreePhoneId(const CalendarEntry&) const { return FreeName(OnPhone); }
  bool WriteOnPhone(const CalendarEntry& entry, const std::string& id, const std::string& text, PhoneLink& link) const;
  bool DeleteOnPhone(const CalendarEntry& entry, PhoneLink& link) const;
  bool Pairs(const CalendarEntry& local, const CalendarEntry& phone) const;
  bool Covers(const CalendarEntry&) const { return true; }
};

// The same entry on both sides: every field the text form carries.
bool SameEvent(const CalendarEntry& a, const CalendarEntry& b);

}  // namespace phonaria
