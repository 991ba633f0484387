// The model the explorer page owns and the file pane works on: the phone folder as last
// read, under a generation number that every new reading moves on; the rows the pane chose
// for the page's next command; the files dropped onto the pane. The pane names rows by the
// data words of the listing it drew, and words of an older listing are refused, so that a
// command never acts on entries other than those the user saw. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pages/explorer/pane_fetch.h"
#include "phone/folder_entry.h"

namespace phonaria {

// Data word of a list row: entry index with bit 28 (folder) or bit 29 (file).
inline constexpr std::uint32_t kItemFolder = 1u << 28;
inline constexpr std::uint32_t kItemFile = 1u << 29;
inline constexpr std::uint32_t kItemIndexMask = (1u << 28) - 1;

class ExplorerListing {
 public:
  // A new reading of `folder`: the entries replace the old ones under the next generation,
  // and a choice made from the old listing is dropped.
  void Replace(std::string folder, FolderEntryList entries);

  const std::string& folder() const { return folder_; }
  const FolderEntryList& entries() const { return entries_; }
  int generation() const { return generation_; }

  // The entry a row of listing `generation` shows; nullopt when that listing is not the
  // current one or the word names no entry of it.
  std::optional<FolderEntry> Row(int generation, std::uint32_t word) const;

  // The pane chooses rows of listing `generation` for the page's next command (copy,
  // delete, drag out, open), replacing any earlier choice. Returns the number of entries
  // chosen: 0, with nothing chosen, when that listing is not the current one.
  int Choose(int generation, std::span<const std::uint32_t> words, FetchPromise fetched = nullptr);

  struct Choice {
    std::vector<FolderEntry> entries;  // in the order the pane named them
    FetchPromise fetched;              // when the pane waits for the command's files
  };
  // The choice, taken by the command that works on it: nothing is chosen afterwards.
  Choice TakeChoice();

  // Files dropped onto the pane, uploaded into `folder`, waiting for the drop command.
  struct Drop {
    std::string folder;               // the upload folder, removed once the drop is done
    std::vector<std::string> files;   // local paths inside it, in drop order
  };
  void SetDrop(Drop drop);
  Drop TakeDrop();

 private:
  std::string folder_ = "\\";
  FolderEntryList entries_;
  int generation_ = 0;
  Choice choice_;
  Drop drop_;
};

}  // namespace phonaria
