// One entry of a phone folder listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phonaria {

// Windows SYSTEMTIME layout: year, month, day of week, day, hour, minute, second, milliseconds.
struct SystemTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day_of_week = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
  bool operator==(const SystemTime&) const = default;
};

enum FolderPermission : int { kPermRead = 1, kPermWrite = 2, kPermDelete = 4 };

struct FolderEntry {
  std::string name;     // UTF-8 as decoded from the listing, bytes kept as they came
  int is_folder = 0;
  SystemTime modified;  // all zero when absent
  long long size = -1;  // -1 when absent
  int permissions = 0;  // FolderPermission bits
};

using FolderEntryList = std::vector<FolderEntry>;

}  // namespace phonaria
