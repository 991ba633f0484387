// Folder entries for the file manager's tests, as a listing of the phone would give them.
#pragma once

#include <string>
#include <utility>

#include "phone/folder_entry.h"

namespace phonaria {

inline FolderEntry Entry(std::string name, int folder = 0, long long size = -1, SystemTime modified = {}) {
  FolderEntry entry;
  entry.name = std::move(name);
  entry.is_folder = folder;
  entry.size = size;
  entry.modified = modified;
  return entry;
}

}  // namespace phonaria
