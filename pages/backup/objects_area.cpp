/*
 * Copies the phone's picture and melody slots into the archive and translates between a slot and
 * its archive path in both directions. NamesOf supplies the words for both, so a changed file name
 * or extension also changes which paths ObjectSlotOfPath accepts. Run first asks which slots there
 * are, then reads them one by one while gathering the paths that may stay, and last drops the
 * area's other entries.
 */
#include "pages/backup/objects_area.h"

#include <charconv>
#include <set>
#include <vector>

#include "pages/backup/area_files.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

struct KindNames {
  std::string_view command;  // as "^SBNR=?" lists it
  std::string_view file;     // the archive's name
  std::string_view extension;
  std::string_view label;
};

// Every kind other than kMelody gets the bitmap names.
KindNames NamesOf(BinaryObjectKind kind) {
  if (kind == BinaryObjectKind::kMelody) return {"mid", "melody", ".mid", "melody slot"};
  return {"bmp", "bitmap", ".bmp", "picture slot"};
}

}  // namespace

std::string ObjectSlot::ArchivePath() const {
  const KindNames names = NamesOf(kind);
  return std::string(kObjectsArea) + "/" + std::string(names.file) + "-" + std::to_string(index) +
         std::string(names.extension);
}

std::string ObjectSlot::Label() const { return std::string(NamesOf(kind).label) + " " + std::to_string(index); }

std::optional<ObjectSlot> ObjectSlotOfPath(std::string_view path) {
  for (BinaryObjectKind kind : {BinaryObjectKind::kBitmap, BinaryObjectKind::kMelody}) {
    const KindNames names = NamesOf(kind);
    const std::string prefix = std::string(kObjectsArea) + "/" + std::string(names.file) + "-";
    if (!path.starts_with(prefix) || !path.ends_with(names.extension)) continue;
    // The prefix ends in "-", which neither extension contains, so the two cannot overlap and the
    // length cannot fall below zero.
    const std::string_view digits = path.substr(prefix.size(), path.size() - prefix.size() - names.extension.size());
    int index = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Rejects "2x", since the parsing must use up the whole text, and a number too large for int,
    // which from_chars reports as an error. A minus sign is parsed, hence the check for a negative
    // index.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || index < 0) return std::nullopt;
    ObjectSlot slot{kind, index};
    // "objects/bitmap-02.bmp" parses to index 2, whose own path is "objects/bitmap-2.bmp", so it
    // is refused.
    if (slot.ArchivePath() != path) return std::nullopt;  // no leading zeros or signs
    return slot;
  }
  return std::nullopt;
}

AreaResult ObjectsArea::Run(BackupSession& session) {
  AreaResult result;
  const std::string area(name());
  PhoneLink& link = session.link;

  // The slots the phone lists; a phone that answers the query with an error has none.
  std::vector<ObjectSlot> slots;
  for (BinaryObjectKind kind : {BinaryObjectKind::kBitmap, BinaryObjectKind::kMelody}) {
    const std::optional<int> last = link.QueryObjectCount(NamesOf(kind).command);
    if (!last) {
      if (!link.IsOpen()) {
        result.outcome = AreaOutcome::kLinkLost;
        return result;
      }
      // A refused bitmap query also skips the melody query; slots listed before a refusal are
      // still read.
      break;
    }
    // The answer is used as the highest index, not as a count: 3 gives the four slots 0 to 3.
    for (int index = 0; index <= *last; ++index) slots.push_back({kind, index});
  }

  BackupStatus status;
  status.area = area;
  status.files_total = static_cast<int>(slots.size());
  if (session.progress) session.progress->AreaStarted(status);
  // The archive paths that survive this run. The early returns in the loop leave before anything
  // is dropped, so a cancelled or broken run removes no file merely because its slot was not
  // reached.
  std::set<std::string> held;
  for (const ObjectSlot& slot : slots) {
    if (session.Cancelled()) {
      result.outcome = AreaOutcome::kCancelled;
      return result;
    }
    const std::string path = slot.ArchivePath();
    status.current = slot.Label();
    if (session.progress) session.progress->Update(status);
    const std::optional<std::vector<std::uint8_t>> bytes =
        slot.kind == BinaryObjectKind::kMelody ? link.ReadMelodyObject(slot.index)
                                               : link.ReadBitmapObject(slot.index, kBitmapSlotCapacity);
    if (!bytes) {
      if (!link.IsOpen()) {
        result.outcome = AreaOutcome::kLinkLost;
        return result;
      }
      // What the archive held of an unreadable slot stays.
      result.unreadable.push_back(slot.Label());
      held.insert(path);
    } else if (!bytes->empty()) {
      // An empty read does not get here, so the path of a free slot stays out of held and its file
      // is dropped at the end.
      held.insert(path);
      if (ArchiveHolds(session, path, *bytes)) {
        ++result.files_kept;
      } else {
        ArchiveEntry entry;
        entry.area = area;
        entry.path = path;
        if (!WriteArchiveFile(session, std::move(entry), *bytes)) {
          result.outcome = AreaOutcome::kWriteFailed;
          return result;
        }
        ++result.files_read;
        result.bytes_read += static_cast<long long>(bytes->size());
      }
    }
    ++status.files_done;
    status.bytes_done += bytes ? static_cast<long long>(bytes->size()) : 0;
    // A slot's size is known only once it is read, so the total grows along with what is done.
    status.bytes_total = status.bytes_done;
    status.current.clear();
    if (session.progress) session.progress->Update(status);
  }
  // Slots found free, and those of a phone that has none, leave the archive.
  if (!DropOtherEntries(session, area, held)) {
    result.outcome = AreaOutcome::kWriteFailed;
    return result;
  }
  if (session.progress) session.progress->AreaFinished(status);
  result.outcome = result.unreadable.empty() ? AreaOutcome::kComplete : AreaOutcome::kIncomplete;
  return result;
}

}  // namespace phonaria
