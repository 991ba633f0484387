/*
 * Writes archived picture and melody slots back into the phone. ArchivedSlots turns the manifest
 * into a list of slots, and Plan and Run each build it anew, so their texts agree as long as the
 * manifest does not change in between. Plan reads each of these slots from the phone to tell what
 * would be replaced; Run hands the work to WritePlannedItems and supplies only the step that sends
 * one slot's bytes.
 */
#include "pages/backup/objects_restore.h"

#include <vector>

#include "pages/backup/objects_area.h"
#include "pages/backup/restore_items.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

// The entry pointer leads into the manifest's own list, so the manifest must outlive the slots and
// its entries must not be added to or moved meanwhile.
struct ArchivedSlot {
  ObjectSlot slot;
  const ArchiveEntry* entry = nullptr;
  std::string what;
};

std::vector<ArchivedSlot> ArchivedSlots(const Manifest& manifest) {
  std::vector<ArchivedSlot> slots;
  for (const ArchiveEntry& entry : manifest.entries) {
    if (entry.area != kObjectsArea) continue;
    // An entry whose path names no slot is left out.
    if (std::optional<ObjectSlot> slot = ObjectSlotOfPath(entry.path))
      slots.push_back({*slot, &entry, SizedLabel(slot->Label(), entry.size)});
  }
  return slots;
}

}  // namespace

RestorePlan ObjectsRestore::Plan(RestoreSession& session) {
  RestorePlan plan;
  PhoneLink& link = session.link;
  // The picture query alone decides for both kinds.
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
    // A free slot leaves replaces empty, which keeps it apart from a filled and an unreadable one.
    if (!now)
      item.replaces = slot.Label() + " (what it holds could not be read)";
    else if (!now->empty())
      item.replaces = SizedLabel(slot.Label(), static_cast<long long>(now->size()));
    plan.items.push_back(std::move(item));
  }
  return plan;
}

RestoreAreaResult ObjectsRestore::Run(RestoreSession& session, const RestorePlan& plan) {
  PhoneLink& link = session.link;
  const std::vector<ArchivedSlot> slots = ArchivedSlots(session.manifest);
  std::vector<ArchivedItem> items;
  // Kept parallel to slots, since the callback uses the item's index to pick the slot.
  for (const ArchivedSlot& archived : slots) items.push_back({archived.what, archived.entry->path});
  return WritePlannedItems(session, plan, name(), items, [&](std::size_t i, std::span<const std::uint8_t> bytes) {
    const ObjectSlot& slot = slots[i].slot;
    return slot.kind == BinaryObjectKind::kMelody ? link.WriteMelodyObject(slot.index, bytes, {})
                                                  : link.WriteBitmapObject(slot.index, bytes, {});
  });
}

}  // namespace phonaria
