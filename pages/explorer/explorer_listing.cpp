/*
 * Holds the listing, the pane's choice and the dropped files between the pane and the page's
 * commands. The pane hands back the generation and data words it drew with; Choose passes each
 * word through Row, which tests it against the current entries. Taking a choice or a drop leaves
 * an empty one behind, so a second command finds nothing.
 */
#include "pages/explorer/explorer_listing.h"

#include <utility>

namespace phonaria {

void ExplorerListing::Replace(std::string folder, FolderEntryList entries) {
  folder_ = std::move(folder);
  entries_ = std::move(entries);
  ++generation_;
  choice_ = {};
}

std::optional<FolderEntry> ExplorerListing::Row(int generation, std::uint32_t word) const {
  if (generation != generation_) return std::nullopt;
  const std::size_t index = word & kItemIndexMask;
  if (index >= entries_.size()) return std::nullopt;
  // The kind bits must agree with the entry, as PaneModel wrote them.
  const FolderEntry& entry = entries_[index];
  // Word 0x10000003 means entry 3 as a folder; with both kind bits or neither set, a word matches
  // no entry.
  if ((word & ~kItemIndexMask) != (entry.is_folder ? kItemFolder : kItemFile)) return std::nullopt;
  return entry;
}

int ExplorerListing::Choose(int generation, std::span<const std::uint32_t> words, FetchPromise fetched) {
  choice_ = {};
  if (generation != generation_) return 0;
  for (std::uint32_t word : words)
    if (std::optional<FolderEntry> entry = Row(generation, word)) choice_.entries.push_back(std::move(*entry));
  if (!choice_.entries.empty()) choice_.fetched = std::move(fetched);
  return static_cast<int>(choice_.entries.size());
}

ExplorerListing::Choice ExplorerListing::TakeChoice() { return std::exchange(choice_, {}); }

void ExplorerListing::SetDrop(Drop drop) { drop_ = std::move(drop); }

ExplorerListing::Drop ExplorerListing::TakeDrop() { return std::exchange(drop_, {}); }

}  // namespace phonaria
