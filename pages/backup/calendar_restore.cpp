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

struct ArchivedEntry {
  int slot = 0;
  const ArchiveEntry* entry = nullptr;
  std::string what;
};

std::string SlotLabel(int slot) { return "calendar entry " + std::to_string(slot); }
std::string FileName(int slot) { return std::to_string(slot) + ".vcs"; }

std::vector<ArchivedEntry> ArchivedEntries(const Manifest& manifest) {
  std::vector<ArchivedEntry> entries;
  for (const ArchiveEntry& entry : manifest.entries) {
    if (entry.area != kCalendarArea) continue;
    if (std::optional<int> slot = CalendarSlotOfPath(entry.path))
      entries.push_back({*slot, &entry, SizedLabel(SlotLabel(*slot), entry.size)});
  }
  std::sort(entries.begin(), entries.end(), [](const ArchivedEntry& a, const ArchivedEntry& b) { return a.slot < b.slot; });
  return entries;
}

}  // namespace

RestorePlan CalendarRestore::Plan(RestoreSession& session) {
  RestorePlan plan;
  PhoneLink& link = session.link;
  if (!link.QueryObjectCount("vcs")) {
    plan.supported = false;
    plan.skipped_because = link.IsOpen() ? "this model has no calendar" : "the phone does not answer";
    return plan;
  }
  const std::vector<ArchivedEntry> entries = ArchivedEntries(session.manifest);
  plan.nothing_in_archive = entries.empty();
  if (entries.empty()) return plan;

  // What the phone holds now: its calendar folder's files by name, or each slot's object.
  std::optional<std::map<std::string, long long>> files;
  if (!link.ExtensionDisabled) {
    std::optional<FolderEntryList> listing;
    if (link.ChangeFolder(kCalendarFolder, false)) listing = link.ListFolder(".vcs", false);
    if (listing) {
      files.emplace();
      for (const FolderEntry& file : *listing) (*files)[file.name] = file.size;
    }
  }
  for (const ArchivedEntry& archived : entries) {
    RestoreItem item;
    item.what = archived.what;
    item.bytes = archived.entry->size;
    const std::string label = SlotLabel(archived.slot);
    if (!link.ExtensionDisabled) {
      if (!files)
        item.replaces = label + " (the calendar folder could not be read)";
      else if (auto found = files->find(FileName(archived.slot)); found != files->end())
        item.replaces = SizedLabel(label, found->second);
    } else {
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
  RestoreAreaResult result;
  PhoneLink& link = session.link;
  BackupStatus status;
  status.area = std::string(name());
  status.files_total = static_cast<int>(plan.items.size());
  for (const RestoreItem& item : plan.items) status.bytes_total += item.bytes;
  if (session.progress) session.progress->AreaStarted(status);
  // As the calendar page: files go into the calendar folder made current first.
  bool folder_open = link.ExtensionDisabled || plan.items.empty() || link.ChangeFolder(kCalendarFolder, false);
  if (!folder_open && !link.IsOpen()) {
    result.outcome = RestoreAreaOutcome::kLinkLost;
    return result;
  }
  for (const ArchivedEntry& archived : ArchivedEntries(session.manifest)) {
    if (!Planned(plan, archived.what)) continue;
    if (session.Cancelled()) {
      result.outcome = RestoreAreaOutcome::kCancelled;
      return result;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = ReadListedFile(session, archived.entry->path);
    if (!bytes || bytes->empty()) {
      result.outcome = RestoreAreaOutcome::kArchiveUnreadable;
      return result;
    }
    status.current = archived.what;
    if (session.progress) session.progress->Update(status);
    if (!folder_open) {
      result.refused.push_back(archived.what + ": the phone's calendar folder cannot be opened");
      continue;
    }
    const bool written = link.ExtensionDisabled ? link.WriteCalendarObject(archived.slot, *bytes)
                                                : link.PutFile(FileName(archived.slot), *bytes, {});
    if (written) {
      result.written.push_back(archived.what);
    } else if (!link.IsOpen()) {
      result.outcome = RestoreAreaOutcome::kLinkLost;
      return result;
    } else {
      result.refused.push_back(archived.what + ": the phone refused it");
    }
    ++status.files_done;
    status.bytes_done += static_cast<long long>(bytes->size());
    status.current.clear();
    if (session.progress) session.progress->Update(status);
  }
  if (session.progress) session.progress->AreaFinished(status);
  result.outcome = result.refused.empty() ? RestoreAreaOutcome::kComplete : RestoreAreaOutcome::kRefused;
  return result;
}

}  // namespace phonaria
