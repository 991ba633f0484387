// PhoneLink: the numbered binary objects (calendar entries, bitmaps, melodies).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "phone/at_answers.h"
#include "phone/phone_link.h"

namespace phonaria {
namespace {

constexpr std::size_t kObjectPartBytes = 176;

std::string Format(const char* format, auto... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

long PhoneLink::ReadObjectParts(
    const std::string& command, const std::function<bool(std::span<const std::uint8_t>)>& deliver) {
  const char* answer = Command(command, nullptr, false, 5000);
  if (!answer) return -1;
  int parts = 0;
  int walk = WalkSbnrParts(answer, deliver, &parts);
  return walk == 0 ? 0 : 1;
}

std::optional<std::string> PhoneLink::ReadCalendarObject(int index) {
  std::string text;
  long result = ReadObjectParts(Format("AT^SBNR=VCS,%i\r", index),
                                [&](std::span<const std::uint8_t> bytes) {
                                  text.append(bytes.begin(), bytes.end());
                                  return true;
                                });
  if (result <= 0 || text.empty()) return std::nullopt;
  return text;
}

long PhoneLink::ReadBitmapObject(int index, std::uint8_t* buffer, std::size_t capacity) {
  std::size_t stored = 0;
  long result = ReadObjectParts(Format("AT^SBNR=BMP,%i\r", index),
                                [&](std::span<const std::uint8_t> bytes) {
                                  if (bytes.size() > capacity - stored) return false;
                                  std::memcpy(buffer + stored, bytes.data(), bytes.size());
                                  stored += bytes.size();
                                  return true;
                                });
  if (result <= 0) return result;
  return static_cast<long>(stored);
}

long PhoneLink::ReadMelodyObject(int index, std::vector<std::uint8_t>* out) {
  std::size_t written = 0;
  long result = ReadObjectParts(Format("AT^SBNR=MID,%i\r", index),
                                [&](std::span<const std::uint8_t> bytes) {
                                  out->insert(out->end(), bytes.begin(), bytes.end());
                                  written += bytes.size();
                                  return true;
                                });
  if (result <= 0) return result;
  return static_cast<long>(written);
}

bool PhoneLink::WriteObject(const char* kind, int index, const std::uint8_t* data,
                            std::size_t size, const TransferProgress* progress) {
  if (!data)
    return Command(Format("AT^SBNW=\"%s\",%i,0\r", kind, index), nullptr, true, 5000) != nullptr;
  const int count = static_cast<int>((size + kObjectPartBytes - 1) / kObjectPartBytes);
  if (count == 0) return false;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int part = 1; part <= count; ++part) {
    if (progress && *progress) (*progress)(part, count);
    if (!Command(Format("AT^SBNW=\"%s\",%i,%i,%i\r", kind, index, part, count), "> ", false, 5000))
      return false;
    const std::size_t offset = static_cast<std::size_t>(part - 1) * kObjectPartBytes;
    const std::size_t n = std::min(kObjectPartBytes, size - offset);
    std::string hex;
    hex.reserve(n * 2 + 1);
    for (std::size_t i = 0; i < n; ++i) {
      hex.push_back(kHex[data[offset + i] >> 4]);
      hex.push_back(kHex[data[offset + i] & 15]);
    }
    hex.push_back('\x1A');
    if (!Command(hex, nullptr, true, 5000)) return false;
  }
  return true;
}

bool PhoneLink::WriteCalendarObject(int index, const std::uint8_t* data, std::size_t size) {
  return WriteObject("VCS", index, data, size, nullptr);
}

bool PhoneLink::WriteBitmapObject(int index, const std::uint8_t* data, std::size_t size,
                                  const TransferProgress& progress) {
  return WriteObject("bmp", index, data, size, &progress);
}

bool PhoneLink::WriteMelodyObject(int index, const std::uint8_t* data, std::size_t size,
                                  const TransferProgress& progress) {
  return WriteObject("mid", index, data, size, &progress);
}

}  // namespace phonaria
