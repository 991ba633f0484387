// Walking the phone's folders on any link, and reading one phone file whole: the steps the
// file manager's transfers, the backup and the restore share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phone/folder_entry.h"

namespace phonaria {

class PhoneLink;

// The largest phone file the program copies or opens.
inline constexpr std::size_t kFileCopyCapacity = 33554432;

// Reads a phone file of the link's current folder whole. nullopt when it cannot be read, or
// when it is larger than kFileCopyCapacity: by `listed_size` (the size its folder listing
// gave, -1 when none) before anything is transferred, else by what arrived.
std::optional<std::vector<std::uint8_t>> ReadPhoneFile(PhoneLink& link, std::string_view name, long long listed_size);

// Enters the subfolder `name` of the link's current folder by its whole name (a "\" the phone
// put in a name must not lead into another folder), visits its files, then its subfolders,
// and goes back up to the folder it started in; stops at the first visit that fails. False
// when the folder cannot be entered or listed, a visit failed, or the way back failed.
bool VisitSubfolder(PhoneLink& link, const std::string& name, const std::function<bool(const FolderEntry&)>& visit);

// The same step with the whole listing at once: enters the subfolder `name` by its whole
// name, lists it (files, then folders, as the phone orders them), calls `inside` with the
// listing while the link is in there, and goes back up. False when the folder cannot be
// entered or listed, `inside` fails, or the way back failed.
bool InsideSubfolder(PhoneLink& link, const std::string& name,
                     const std::function<bool(const FolderEntryList& listing)>& inside);

// Moves the link between folders given by their whole names from the root, one level at a
// time, leaving and entering only what differs from where it stands. A step that fails makes
// the next move start from the root again.
class FolderCursor {
 public:
  explicit FolderCursor(PhoneLink& link) : link_(link) {}
  // With `create`, folders that are missing are made on the way, as an upload makes them;
  // a name holding a backslash is then refused.
  bool MoveTo(const std::vector<std::string>& folders, bool create = false);

 private:
  bool Lost();
  PhoneLink& link_;
  bool at_root_known_ = false;
  std::vector<std::string> path_;
};

}  // namespace phonaria
