// The numbered binary objects of the phone (calendar entries, address-book
// cards, bitmaps, melodies), read with "AT^SBNR" and written with "AT^SBNW" as hex text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "phone/transfer_progress.h"

namespace phonaria {

enum class BinaryObjectKind { kCalendar, kAddressBook, kBitmap, kMelody };

// One AT command in whatever mode the link is in (PhoneLink::Command): the
// answer used, or nullopt when the command failed.
using AtCommand = std::function<std::optional<std::string>(
    std::string_view command, std::string_view success, bool first_line_only, int timeout_ms)>;

class BinaryObjects {
 public:
  static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

  explicit BinaryObjects(AtCommand command) : command_(std::move(command)) {}

  // The bytes of all parts in order: nullopt when the command failed; empty
  // when the answer was malformed or held no part. A part that does not fit
  // in what is left of `capacity` ends the read with the parts before it.
  std::optional<std::vector<std::uint8_t>> Read(BinaryObjectKind kind, int index,
                                                std::size_t capacity = kUnlimited);
  // Writes `data` in parts of 176 bytes (false for no bytes at all); nullopt
  // deletes the object. `progress` (may be empty) hears of each part.
  bool Write(BinaryObjectKind kind, int index, std::optional<std::span<const std::uint8_t>> data,
             const TransferProgress& progress);

 private:
  AtCommand command_;
};

}  // namespace phonaria
