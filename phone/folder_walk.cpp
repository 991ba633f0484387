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

}  // namespace phonaria
