// The explorer page's document: the current phone folder as a small tree with its
// subfolders, and a summary of the folder and of the phone's memory.
#pragma once

#include <string>
#include <string_view>

#include "phone/folder_entry.h"

namespace phonaria {

// The phone's memory as last reported; -1 for a value the phone did not report.
struct PhoneMemory {
  long long total = -1;
  long long free = -1;
};

// The whole document for `current_path` ("\" or "\A\B") and its `entries` (outside names,
// escaped here). The summary lines appear only `online` (link open in BFB mode).
std::string ExplorerPageHtml(std::string_view current_path, const FolderEntryList& entries, PhoneMemory memory,
                             bool online);

}  // namespace phonaria
