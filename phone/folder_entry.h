// One entry of a phone folder listing.
#pragma once

#include <string>
#include <vector>

#include "formats/date_time.h"

namespace phonaria {

// The date-time record of the whole program (SYSTEMTIME layout).
using SystemTime = DateTime;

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
