// What the restore areas share: the archive's items of one area in the plan's order, read
// only from files the manifest lists, and the figures shown while they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/backup/restore_session.h"

namespace phonaria {

// "picture slot 2 (126 bytes)"
std::string SizedLabel(const std::string& label, long long bytes);

// The bytes of the manifest's file `path` of the archive; nullopt when it is not listed,
// not a plain path, or cannot be read whole at its listed size.
std::optional<std::vector<std::uint8_t>> ReadListedFile(const RestoreSession& session, const std::string& path);

// True when the plan holds an item named `what`.
bool Planned(const RestorePlan& plan, const std::string& what);

// The progress figures of a restore area that writes its planned items one by one: started
// with the plan's count and bytes, one item further at each Next (named, with its bytes, while
// it is written).
class ItemFigures {
 public:
  ItemFigures(RestoreSession& session, std::string_view area, const RestorePlan& plan);
  void Next(const std::string& what, long long bytes);
  void Finished();

 private:
  RestoreSession& session_;
  BackupStatus status_;
  long long writing_bytes_ = 0;
  bool writing_ = false;
};

// One archive file an area writes back as it is: what the plan calls it, its archive path.
struct ArchivedItem {
  std::string what;
  std::string path;
};

// Writes the planned ones of `items` in turn through `write` (given the item's position in
// `items` and its bytes; true when the phone took it), with the progress figures of `area`,
// checking for cancel between items. An archive file that cannot be read ends the area as
// unreadable; a failed write with the link gone ends it as lost; any other failed write is
// refused ("<what>: the phone refused it") and the next item follows. A non-empty
// `refuse_all` refuses every planned item with that reason without writing.
RestoreAreaResult WritePlannedItems(RestoreSession& session, const RestorePlan& plan, std::string_view area,
                                    const std::vector<ArchivedItem>& items,
                                    const std::function<bool(std::size_t, std::span<const std::uint8_t>)>& write,
                                    std::string_view refuse_all = {});

}  // namespace phonaria
