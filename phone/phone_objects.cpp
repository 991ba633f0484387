// PhoneLink: the numbered binary objects (calendar entries, bitmaps, melodies).
#include <algorithm>

#include "phone/phone_link.h"

namespace phonaria {

std::optional<std::string> PhoneLink::ReadCalendarObject(int index) {
  auto bytes = objects_.Read(BinaryObjectKind::kCalendar, index);
  if (!bytes || bytes->empty()) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

long PhoneLink::ReadBitmapObject(int index, std::uint8_t* buffer, std::size_t capacity) {
  auto bytes = objects_.Read(BinaryObjectKind::kBitmap, index, capacity);
  if (!bytes) return -1;
  std::copy(bytes->begin(), bytes->end(), buffer);
  return static_cast<long>(bytes->size());
}

long PhoneLink::ReadMelodyObject(int index, std::vector<std::uint8_t>* out) {
  auto bytes = objects_.Read(BinaryObjectKind::kMelody, index);
  if (!bytes) return -1;
  out->insert(out->end(), bytes->begin(), bytes->end());
  return static_cast<long>(bytes->size());
}

namespace {

std::optional<std::span<const std::uint8_t>> DataOf(const std::uint8_t* data, std::size_t size) {
  if (!data) return std::nullopt;
  return std::span(data, size);
}

}  // namespace

bool PhoneLink::WriteCalendarObject(int index, const std::uint8_t* data, std::size_t size) {
  return objects_.Write(BinaryObjectKind::kCalendar, index, DataOf(data, size), nullptr);
}

bool PhoneLink::WriteBitmapObject(int index, const std::uint8_t* data, std::size_t size,
                                  const TransferProgress& progress) {
  return objects_.Write(BinaryObjectKind::kBitmap, index, DataOf(data, size), progress);
}

bool PhoneLink::WriteMelodyObject(int index, const std::uint8_t* data, std::size_t size,
                                  const TransferProgress& progress) {
  return objects_.Write(BinaryObjectKind::kMelody, index, DataOf(data, size), progress);
}

}  // namespace phonaria
