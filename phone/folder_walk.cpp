/*
 * Walks phone folders and reads whole files through a PhoneLink. The subfolder helpers make one
 * step down and back up around a callback, while FolderCursor remembers the path it has entered
 * and moves by the difference. That path is not checked against the phone, so other code using the
 * link between moves must return it to the same folder.
 */
#include "phone/folder_walk.h"

#include "phone/phone_link.h"

namespace phonaria {

std::optional<std::vector<std::uint8_t>> ReadPhoneFile(PhoneLink& link, std::string_view name, long long listed_size) {
  // Refused by its listed size, a file too large is never transferred at all.
  if (listed_size > static_cast<long long>(kFileCopyCapacity)) return std::nullopt;
  return link.GetFile(name, kFileCopyCapacity);
}

bool InsideSubfolder(PhoneLink& link, const std::string& name,
                     const std::function<bool(const FolderEntryList& listing)>& inside) {
  if (!link.EnterFolder(name)) return false;
  const std::optional<FolderEntryList> list = link.ListFolder("", true);
  const bool done = list.has_value() && inside(*list);
  // LeaveFolder stands first so that it runs even when listing or `inside` failed; the other way
  // round, the link would stay in the subfolder.
  return link.LeaveFolder() && done;
}

bool VisitSubfolder(PhoneLink& link, const std::string& name, const std::function<bool(const FolderEntry&)>& visit) {
  return InsideSubfolder(link, name, [&](const FolderEntryList& list) {
    for (bool folders : {false, true})
      for (const FolderEntry& entry : list)
        if ((entry.is_folder != 0) == folders && !visit(entry)) return false;
    return true;
  });
}

bool FolderCursor::MoveTo(const std::vector<std::string>& folders, bool create) {
  if (!at_root_known_) {
    if (!link_.ChangeFolder("\\", false)) return false;
    at_root_known_ = true;
    path_.clear();
  }
  // From A/B/C to A/D the common part is 1: two levels are left, then D is entered.
  std::size_t common = 0;
  while (common < path_.size() && common < folders.size() && path_[common] == folders[common]) ++common;
  while (path_.size() > common) {
    if (!link_.LeaveFolder()) return Lost();
    // Changed only after the phone has moved, so path_ matches the folder reached.
    path_.pop_back();
  }
  for (std::size_t i = common; i < folders.size(); ++i) {
    // A folder is made as an upload makes it; a name holding a backslash would make two.
    const bool entered = create ? folders[i].find('\\') == std::string::npos && link_.ChangeFolder(folders[i], true)
                                : link_.EnterFolder(folders[i]);
    if (!entered) return Lost();
    path_.push_back(folders[i]);
  }
  return true;
}

bool FolderCursor::Lost() {
  // path_ may be stale from here on; MoveTo clears it once the root is reached again.
  at_root_known_ = false;
  return false;
}

}  // namespace phonaria
