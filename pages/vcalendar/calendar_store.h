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

namespace phonaria {

class PhoneLink;

class CalendarStore {
 public:
  // The folder of the local files: the data folder + "Calendar/".
  static std::string LocalFolder();

  // Creates the local folder and appends every "*.vcs" file in it, in the order of their
  // numbers; unreadable files are skipped, unparsable ones enter as invalid entries.
  void LoadLocal();

  // Writes the entry where the mask asks (InLocal: its local file, through a temporary file;
  // OnPhone with a link: a file of the current phone folder, or the object of its number when
  // the link has the extension disabled). A part that succeeds sets its presence bit and keeps
  // its name for good; the first failing part gives false.
  bool Save(CalendarEntry& entry, int where, PhoneLink* link);

  // Deletes the parts of entry `index` the mask names; an entry left with no presence goes.
  bool Remove(std::size_t index, int where, PhoneLink* link);

  // An entry read from the phone (presence OnPhone, phone id set): an identical local-only
  // entry, searched from the last, becomes held on both sides; otherwise it is appended.
  void MergeFromPhone(CalendarEntry entry);

  // From the last entry: mask 3 (or the entry's whole presence) drops it, otherwise the mask's
  // bits are cleared.
  void ForgetPhone(int mask);

  // The lowest free "%i.vcs" from 1 among the local names (InLocal) or phone ids (OnPhone).
  std::string FreeName(int purpose) const;

  std::size_t Append(CalendarEntry entry);
  std::size_t size() const { return entries_.size(); }
  std::span<const CalendarEntry> entries() const { return entries_; }
  const CalendarEntry& operator[](std::size_t index) const { return entries_[index]; }
  CalendarEntry& Edit(std::size_t index) { return entries_[index]; }

 private:
  std::vector<CalendarEntry> entries_;
};

// The same entry on both sides: every field the text form carries.
bool SameEvent(const CalendarEntry& a, const CalendarEntry& b);

}  // namespace phonaria
