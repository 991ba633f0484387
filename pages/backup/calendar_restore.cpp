/*
 * Puts archived calendar entries back into their slots in two steps: Plan reports each entry and
 * what it would replace without writing to the phone, and Run does the writing. Both build their
 * list with ArchivedCalendarEntries, so order and labels agree as long as the manifest does not
 * change in between. In both, ExtensionDisabled chooses between numbered objects and files of the
 * calendar folder.
 */
#include "pages/backup/calendar_restore.h"

#include <algorithm>
#include <map>
#include <vector>

#include "pages/backup/calendar_area.h"
#include "pages/backup/restore_items.h"
#include "pages/vcalendar/calendar_sync.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

struct ArchivedCalendarEntry {
  int slot = 0;
  // Points into manifest.entries, so it is valid only while that list is left unchanged.
  const ArchiveEntry* entry = nullptr;
  std::string what;
};

std::string SlotLabel(int slot) { return "calendar entry " + std::to_string(slot); }
std::string FileName(int slot) { return std::to_string(slot) + ".vcs"; }

std::vector<ArchivedCalendarEntry> ArchivedCalendarEntries(const Manifest& manifest) {
  std::vector<ArchivedCalendarEntry> entries;
  for (const ArchiveEntry& entry : manifest.entries) {
    if (entry.area != kCalendarArea) continue;
    // Passes over calendar.ics and files whose name is no slot number, as they have no slot to go
    // back to.
    if (std::optional<int> slot = CalendarSlotOfPath(entry.path))
      entries.push_back({*slot, &entry, SizedLabel(SlotLabel(*slot), entry.size)});
  }
  std::sort(entries.begin(), entries.end(), [](const ArchivedCalendarEntry& a, const ArchivedCalendarEntry& b) { return a.slot < b.slot; });
  return entries;
}

}  // namespace

RestorePlan CalendarRestore::Plan(RestoreSession& session) {
  RestorePlan plan;
  PhoneLink& link = session.link;
  // Only whether a count comes back matters here, not its value.
  if (!link.QueryObjectCount("vcs")) {
    plan.supported = false;
    plan.skipped_because = link.IsOpen() ? "this model has no calendar" : "the phone does not answer";
    return plan;
  }
  const std::vector<ArchivedCalendarEntry> entries = ArchivedCalendarEntries(session.manifest);
  plan.nothing_in_archive = entries.empty();
  if (entries.empty()) return plan;

  // What the phone holds now: its calendar folder's files by name, or each slot's object.
  std::optional<std::map<std::string, long long>> files;
  // Stays empty when the folder could not be read, which differs from an empty map, a folder
  // without entries; the items below word the two cases differently.
  if (!link.ExtensionDisabled) {
    std::optional<FolderEntryList> listing;
    if (link.ChangeFolder(kCalendarFolder, false)) listing = link.ListFolder(".vcs", false);
    if (listing) {
      files.emplace();
      for (const FolderEntry& file : *listing) (*files)[file.name] = file.size;
    }
  }
  for (const ArchivedCalendarEntry& archived : entries) {
    RestoreItem item;
    item.what = archived.what;
    item.bytes = archived.entry->size;
    const std::string label = SlotLabel(archived.slot);
    // When the slot's file is not in the listing, or its object holds no entry, replaces is left
    // unset: nothing would be overwritten.
    if (!link.ExtensionDisabled) {
      if (!files)
        item.replaces = label + " (the calendar folder could not be read)";
      else if (auto found = files->find(FileName(archived.slot)); found != files->end())
        item.replaces = SizedLabel(label, found->second);
    } else {
      // Objects come without a listing, so each slot is read in full just to learn its size.
      const PhoneLink::CalendarSlot now = link.ReadCalendarSlot(archived.slot);
      if (now.state == PhoneLink::CalendarSlot::State::kFailed)
        item.replaces = label + " (what it holds could not be read)";
      else if (now.state == PhoneLink::CalendarSlot::State::kEntry)
        item.replaces = SizedLabel(label, static_cast<long long>(now.text.size()));
    }
    plan.items.push_back(std::move(item));
  }
  return plan;
}

RestoreAreaResult CalendarRestore::Run(RestoreSession& session, const RestorePlan& plan) {
  PhoneLink& link = session.link;
  // As the calendar page: files go into the calendar folder made current first.
  const bool folder_open = link.ExtensionDisabled || plan.items.empty() || link.ChangeFolder(kCalendarFolder, false);
  // A closed link ends the restore here. If the link is open but the folder is not, the run goes
  // on and hands WritePlannedItems the reason at the end of the call.
  if (!folder_open && !link.IsOpen()) {
    RestoreAreaResult lost;
    lost.outcome = RestoreAreaOutcome::kLinkLost;
    return lost;
  }
  const std::vector<ArchivedCalendarEntry> entries = ArchivedCalendarEntries(session.manifest);
  std::vector<ArchivedItem> items;
  // Filled in the order of entries, because the callback below uses its index i to find the slot
  // in entries.
  for (const ArchivedCalendarEntry& archived : entries) items.push_back({archived.what, archived.entry->path});
  return WritePlannedItems(
      session, plan, name(), items,
      [&](std::size_t i, std::span<const std::uint8_t> bytes) {
        // PutFile gets a bare name such as "3.vcs", so the file's place depends on the folder made
        // current above.
        return link.ExtensionDisabled ? link.WriteCalendarObject(entries[i].slot, bytes)
                                      : link.PutFile(FileName(entries[i].slot), bytes, {});
      },
      folder_open ? "" : "the phone's calendar folder cannot be opened");
}

}  // namespace phonaria
