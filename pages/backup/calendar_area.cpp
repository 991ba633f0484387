/*
 * Collects the phone's calendar entries in one list and builds the archive's calendar part from
 * it. CalendarArea::Run asks for the object count, then lets ReadFiles or ReadObjects fill held_
 * with the text of each entry, read now or kept from the archive. Finish makes the .ics from that
 * list and drops the area's entries that are not in it. It may therefore run only after a read
 * that returned true: a list cut short would drop entries the phone still has.
 */
#include "pages/backup/calendar_area.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <vector>

#include "app/util/files.h"
#include "formats/byte_view.h"
#include "formats/calendar_entry.h"
#include "formats/date_time.h"
#include "formats/icalendar_export.h"
#include "pages/backup/area_files.h"
#include "pages/backup/archive_names.h"
#include "pages/backup/file_system_area.h"
#include "pages/vcalendar/calendar_sync.h"
#include "phone/folder_walk.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

constexpr char kEntriesFolder[] = "calendar/entries/";
constexpr char kIcsPath[] = "calendar/calendar.ics";
// 1 MiB, the cap used when an archived entry is read back into memory.
constexpr std::size_t kMaxEntryBytes = std::size_t{1} << 20;

// Takes only the spelling CalendarEntryPath writes: "3.vcs" gives 3, while ".vcs", "x.vcs",
// "-1.vcs" and a number too large for int give nullopt.
std::optional<int> SlotOfName(std::string_view name) {
  if (!name.ends_with(".vcs")) return std::nullopt;
  const std::string_view digits = name.substr(0, name.size() - 4);
  int slot = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), slot);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || slot < 0) return std::nullopt;
  // "03.vcs" parses as 3 but is spelled back as "3.vcs", so it is refused; otherwise two files
  // could claim one slot.
  if (std::to_string(slot) + ".vcs" != name) return std::nullopt;
  return slot;
}

// The archive's first run, in UTC: the same on every run, so an unchanged calendar gives
// the same .ics.
DateTime StampOf(const Manifest& manifest) {
  DateTime local;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // All six numbers must be there. %d reads "08" as 8, and text after the seconds is ignored.
  if (std::sscanf(manifest.started.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second) == 6) {
    local.year = static_cast<std::uint16_t>(year);
    local.month = static_cast<std::uint16_t>(month);
    local.day = static_cast<std::uint16_t>(day);
    local.hour = static_cast<std::uint16_t>(hour);
    local.minute = static_cast<std::uint16_t>(minute);
    local.second = static_cast<std::uint16_t>(second);
    return LocalToUtc(local);
  }
  // Without a readable start the current time stands in, and the stamp then differs from run to
  // run.
  return LocalToUtc(LocalNow());
}

// An entry of the archive: its path and the text it holds, for the export.
struct HeldEntry {
  std::string path;
  // Empty when the file name is no plain slot number.
  std::optional<int> slot;
  std::string text;
};

// The state of one run. It holds references to the session and the result, so both must outlive
// it; the outcome is written straight into the caller's result.
class CalendarRun {
 public:
  CalendarRun(BackupSession& session, AreaResult& result) : session_(session), link_(session.link), result_(result) {
    status_.area = std::string(kCalendarArea);
  }

  // False when the run ends (result_.outcome says why).
  bool ReadFiles();
  bool ReadObjects(int last);
  bool Finish();

 private:
  // Returns false so that a caller can end the run with "return Stop(...)".
  bool Stop(AreaOutcome outcome) {
    result_.outcome = outcome;
    return false;
  }
  // Decides what a failed read means. A closed link ends the run; with the link still open the
  // item is noted as unreadable and true tells the caller to go on.
  bool LostOr(std::string unreadable) {
    if (!link_.IsOpen()) return Stop(AreaOutcome::kLinkLost);
    result_.unreadable.push_back(std::move(unreadable));
    return true;
  }
  void Started() {
    // Remembered so that Finish reports the end only of an area whose start was reported;
    // ReadFiles skips the start when the folder cannot be listed.
    started_ = true;
    if (session_.progress) session_.progress->AreaStarted(status_);
  }
  void Step(const std::string& current) {
    status_.current = current;
    if (session_.progress) session_.progress->Update(status_);
  }
  void Stepped(std::size_t bytes) {
    ++status_.files_done;
    status_.bytes_done += static_cast<long long>(bytes);
    status_.current.clear();
    if (session_.progress) session_.progress->Update(status_);
  }
  // Keeps what the archive holds of an entry that could not be read this time.
  void KeepOld(const std::string& path) {
    // Being in held_ is what saves the old file: Finish keeps the paths listed there and puts
    // their text in the .ics.
    if (!ArchiveHasWhole(session_, path)) return;
    std::optional<std::string> text = ReadFileCapped(session_.folder + path, kMaxEntryBytes);
    if (text) held_.push_back({path, CalendarSlotOfPath(path), std::move(*text)});
  }
  bool Store(ArchiveEntry entry, const std::vector<std::uint8_t>& bytes) {
    // Copied first, because entry is moved away below.
    const std::string path = entry.path;
    held_.push_back({path, CalendarSlotOfPath(path), std::string(bytes.begin(), bytes.end())});
    // Equal bytes alone are not enough: if the phone's path, size or time changed, the entry is
    // written again so that the manifest carries the new listing and the next run can skip the
    // file. Find is dereferenced unchecked, relying on ArchiveHolds being true only for a path in
    // the manifest.
    if (ArchiveHolds(session_, path, bytes) && session_.manifest.Find(path)->phone_path == entry.phone_path &&
        session_.manifest.Find(path)->phone_size == entry.phone_size &&
        session_.manifest.Find(path)->phone_time == entry.phone_time) {
      ++result_.files_kept;
      return true;
    }
    if (!WriteArchiveFile(session_, std::move(entry), bytes)) return Stop(AreaOutcome::kWriteFailed);
    ++result_.files_read;
    result_.bytes_read += static_cast<long long>(bytes.size());
    return true;
  }

  BackupSession& session_;
  PhoneLink& link_;
  AreaResult& result_;
  BackupStatus status_;
  std::vector<HeldEntry> held_;
  bool started_ = false;
};

bool CalendarRun::ReadFiles() {
  const std::string folder(kCalendarFolder);
  std::optional<FolderEntryList> listing;
  // The folder must be current before it is listed; a failure of either step leaves listing empty.
  if (link_.ChangeFolder(folder, false)) listing = link_.ListFolder(".vcs", false);
  if (!listing) {
    if (!LostOr(folder)) return false;
    // The archive's entries stay as they were.
    for (const ArchiveEntry& entry : session_.manifest.entries)
      if (entry.area == kCalendarArea && entry.path.starts_with(kEntriesFolder)) KeepOld(entry.path);
    return true;
  }
  std::vector<std::string> names;
  for (const FolderEntry& entry : *listing) names.push_back(entry.name);
  // The names are converted together and used by index: local[i] belongs to (*listing)[i].
  const std::vector<std::string> local = LocalNamesFor(names);
  status_.files_total = static_cast<int>(listing->size());
  // A negative size means the phone gave none and counts as 0: 300, -1 and 200 add up to 500.
  for (const FolderEntry& file : *listing) status_.bytes_total += std::max(file.size, 0LL);
  Started();
  for (std::size_t i = 0; i < listing->size(); ++i) {
    if (session_.Cancelled()) return Stop(AreaOutcome::kCancelled);
    const FolderEntry& file = (*listing)[i];
    ArchiveEntry entry;
    entry.area = std::string(kCalendarArea);
    entry.path = kEntriesFolder + local[i];
    entry.phone_path = folder + "\\" + file.name;
    entry.phone_size = file.size;
    entry.phone_time = PhoneTimeText(file.modified);
    // Listed as before, and whole in the archive: not read again.
    const ArchiveEntry* before = session_.manifest.Find(entry.path);
    // With neither size nor time, two listings would compare equal without telling whether the
    // file changed, so such a file is read again.
    const bool listed = file.size >= 0 || !entry.phone_time.empty();
    if (before && listed && before->phone_path == entry.phone_path && before->phone_size == entry.phone_size &&
        before->phone_time == entry.phone_time && ArchiveHasWhole(session_, entry.path)) {
      // If the archived text cannot be read back, control falls through to reading the phone's
      // file.
      if (std::optional<std::string> text = ReadFileCapped(session_.folder + entry.path, kMaxEntryBytes)) {
        held_.push_back({entry.path, CalendarSlotOfPath(entry.path), std::move(*text)});
        ++result_.files_kept;
        Stepped(0);
        continue;
      }
    }
    Step(entry.phone_path);
    std::optional<std::vector<std::uint8_t>> bytes = ReadPhoneFile(link_, file.name, file.size);
    if (!bytes) {
      if (!LostOr(entry.phone_path)) return false;
      // entry is still whole here; only the Store branch moves from it.
      KeepOld(entry.path);
    } else if (!Store(std::move(entry), *bytes)) {
      return false;
    }
    Stepped(bytes ? bytes->size() : 0);
  }
  return true;
}

bool CalendarRun::ReadObjects(int last) {
  // last is the highest slot number, so slots 1 to last are visited; with 0 the loop does nothing
  // and Finish still writes the .ics.
  status_.files_total = std::max(last, 0);
  Started();
  for (int slot = 1; slot <= last; ++slot) {
    if (session_.Cancelled()) return Stop(AreaOutcome::kCancelled);
    const std::string path = CalendarEntryPath(slot);
    const std::string label = "vcs " + std::to_string(slot);
    Step(label);
    const PhoneLink::CalendarSlot read = link_.ReadCalendarSlot(slot);
    // A slot that neither failed nor holds an entry adds nothing to held_, so an older archived
    // file for it is dropped by Finish.
    if (read.state == PhoneLink::CalendarSlot::State::kFailed) {
      if (!LostOr(label)) return false;
      KeepOld(path);
    } else if (read.state == PhoneLink::CalendarSlot::State::kEntry) {
      ArchiveEntry entry;
      entry.area = std::string(kCalendarArea);
      entry.path = path;
      if (!Store(std::move(entry), std::vector<std::uint8_t>(read.text.begin(), read.text.end()))) return false;
    }
    Stepped(read.text.size());
  }
  return true;
}

bool CalendarRun::Finish() {
  std::set<std::string> keep;
  for (const HeldEntry& entry : held_) keep.insert(entry.path);
  // In slot order; names that are no slot number after them, by name.
  std::sort(held_.begin(), held_.end(), [](const HeldEntry& a, const HeldEntry& b) {
    // Slots compare as numbers, so 2 comes before 10, where the paths as text would put "10.vcs"
    // first. A steady order also keeps the .ics text the same between runs.
    if (a.slot.has_value() != b.slot.has_value()) return a.slot.has_value();
    if (a.slot && *a.slot != *b.slot) return *a.slot < *b.slot;
    return a.path < b.path;
  });
  std::vector<CalendarEntry> entries;
  for (const HeldEntry& entry : held_) entries.push_back(CalendarEntry::Parse(entry.text));
  const std::string ics = WriteICalendar(entries, StampOf(session_.manifest));
  // The .ics is not in held_ and has to be added, or the clean-up below would drop it.
  keep.insert(kIcsPath);
  if (!ArchiveHolds(session_, kIcsPath, BytesOf(ics))) {
    ArchiveEntry entry;
    entry.area = std::string(kCalendarArea);
    entry.path = kIcsPath;
    if (!WriteArchiveFile(session_, std::move(entry), BytesOf(ics))) return Stop(AreaOutcome::kWriteFailed);
  }
  // Comes last, so that a failed write of the .ics returns before anything is dropped.
  if (!DropOtherEntries(session_, std::string(kCalendarArea), keep)) return Stop(AreaOutcome::kWriteFailed);
  if (started_ && session_.progress) session_.progress->AreaFinished(status_);
  return true;
}

}  // namespace

std::string CalendarEntryPath(int slot) { return kEntriesFolder + std::to_string(slot) + ".vcs"; }

std::optional<int> CalendarSlotOfPath(std::string_view path) {
  if (!path.starts_with(kEntriesFolder)) return std::nullopt;
  return SlotOfName(path.substr(std::string_view(kEntriesFolder).size()));
}

AreaResult CalendarArea::Run(BackupSession& session) {
  AreaResult result;
  PhoneLink& link = session.link;
  // The phone lists its calendar objects whether it keeps the entries as files or not; one
  // that answers with an error has no calendar.
  const std::optional<int> last = link.QueryObjectCount("vcs");
  if (!last) {
    if (!link.IsOpen()) {
      result.outcome = AreaOutcome::kLinkLost;
      return result;
    }
    // The empty set keeps nothing, so the area's entries go, the .ics included; the outcome stays
    // kComplete if that works.
    if (!DropOtherEntries(session, std::string(kCalendarArea), {})) result.outcome = AreaOutcome::kWriteFailed;
    return result;
  }
  CalendarRun run(session, result);
  const bool read = link.ExtensionDisabled ? run.ReadObjects(*last) : run.ReadFiles();
  // On false, Stop has already set the outcome, which the next line would overwrite.
  if (!read || !run.Finish()) return result;
  result.outcome = result.unreadable.empty() ? AreaOutcome::kComplete : AreaOutcome::kIncomplete;
  return result;
}

}  // namespace phonaria
