#include "pages/backup/objects_restore.h"

#include <vector>

#include "pages/backup/objects_area.h"
#include "pages/backup/restore_items.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

struct ArchivedSlot {
  ObjectSlot slot;
  const ArchiveEntry* entry = nullptr;
  std::string what;
};

std::vector<ArchivedSlot> ArchivedSlots(const Manifest& manifest) {
  std::vector<ArchivedSlot> slots;
  for (const ArchiveEntry& entry : manifest.entries) {
    if (entry.area != kObjectsArea) continue;
    if (std::optional<ObjectSlot> slot = ObjectSlotOfPath(entry.path))
      slots.push_back({*slot, &entry, SizedLabel(slot->Label(), entry.size)});
  }
  return slots;
}

}  // namespace

RestorePlan ObjectsRestore::Plan(RestoreSession& session) {
  RestorePlan plan;
  PhoneLink& link = session.link;
  if (!link.QueryObjectCount("bmp")) {
    plan.supported = false;
    plan.skipped_because = link.IsOpen() ? "this model has no picture and ringtone slots" : "the phone does not answer";
    return plan;
  }
  const std::vector<ArchivedSlot> slots = ArchivedSlots(session.manifest);
  plan.nothing_in_archive = slots.empty();
  for (const ArchivedSlot& archived : slots) {
    RestoreItem item;
    item.what = archived.what;
    item.bytes = archived.entry->size;
    const ObjectSlot& slot = archived.slot;
    const std::optional<std::vector<std::uint8_t>> now =
        slot.kind == BinaryObjectKind::kMelody ? link.ReadMelodyObject(slot.index)
                                               : link.ReadBitmapObject(slot.index, kBitmapSlotCapacity);
    if (!now)
      item.replaces = slot.Label() + " (what it holds could not be read)";
    else if (!now->empty())
      item.replaces = SizedLabel(slot.Label(), static_cast<long long>(now->size()));
    plan.items.push_back(std::move(item));
  }
  return plan;
}

RestoreAreaResult ObjectsRestore::Run(RestoreSession& session, const RestorePlan& plan) {
  RestoreAreaResult result;
  PhoneLink& link = session.link;
  BackupStatus status;
  status.area = std::string(name());
  status.files_total = static_cast<int>(plan.items.size());
  for (const RestoreItem& item : plan.items) status.bytes_total += item.bytes;
  if (session.progress) session.progress->AreaStarted(status);
  for (const ArchivedSlot& archived : ArchivedSlots(session.manifest)) {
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
    const ObjectSlot& slot = archived.slot;
    const bool written = slot.kind == BinaryObjectKind::kMelody ? link.WriteMelodyObject(slot.index, *bytes, {})
                                                                : link.WriteBitmapObject(slot.index, *bytes, {});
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
