// PhoneLink: the numbered binary objects (calendar entries, address-book cards, bitmaps,
// melodies).
#include "phone/phone_link.h"

#include "formats/byte_view.h"

namespace phonaria {

std::optional<std::string> PhoneLink::ReadCalendarObject(int index) {
  const auto bytes = objects_.Read(BinaryObjectKind::kCalendar, index);
  // A failed command and a free index both become nullopt here; ReadCalendarSlot is the call that
  // keeps them apart.
  if (!bytes || bytes->empty()) return std::nullopt;
  return std::string(TextOf(*bytes));
}

PhoneLink::CalendarSlot PhoneLink::ReadCalendarSlot(int index) {
  const auto bytes = objects_.Read(BinaryObjectKind::kCalendar, index);
  // The empty braces give the default state, kFailed. The order matters: bytes may be dereferenced
  // only after this test.
  if (!bytes) return {};
  if (bytes->empty()) return {CalendarSlot::State::kEmpty, {}};
  return {CalendarSlot::State::kEntry, std::string(TextOf(*bytes))};
}

std::optional<std::vector<std::uint8_t>> PhoneLink::ReadContactObject(int index) {
  // Passed on unchanged, so a caller must test the optional first and then for emptiness to tell a
  // failure from a free number.
  return objects_.Read(BinaryObjectKind::kAddressBook, index);
}

std::optional<std::vector<std::uint8_t>> PhoneLink::ReadBitmapObject(int index, std::size_t capacity) {
  return objects_.Read(BinaryObjectKind::kBitmap, index, capacity);
}

std::optional<std::vector<std::uint8_t>> PhoneLink::ReadMelodyObject(int index) {
  return objects_.Read(BinaryObjectKind::kMelody, index);
}

bool PhoneLink::WriteCalendarObject(int index, std::optional<std::span<const std::uint8_t>> data) {
  // The nullptr stands where the bitmap and melody writers pass their progress callback; calendar
  // and address-book writes offer their callers none.
  return objects_.Write(BinaryObjectKind::kCalendar, index, data, nullptr);
}

bool PhoneLink::WriteContactObject(int index, std::optional<std::span<const std::uint8_t>> data) {
  return objects_.Write(BinaryObjectKind::kAddressBook, index, data, nullptr);
}

bool PhoneLink::WriteBitmapObject(int index, std::optional<std::span<const std::uint8_t>> data,
                                  const TransferProgress& progress) {
  // With parts of 176 bytes, a 400-byte bitmap goes out as 176, 176 and 48.
  return objects_.Write(BinaryObjectKind::kBitmap, index, data, progress);
}

bool PhoneLink::WriteMelodyObject(int index, std::optional<std::span<const std::uint8_t>> data,
                                  const TransferProgress& progress) {
  return objects_.Write(BinaryObjectKind::kMelody, index, data, progress);
}

}  // namespace phonaria
