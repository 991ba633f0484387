// Recipients of a message: the recipients text, and groups: "<name>.group" files in the contacts folder, a name line and a number
// line per recipient. Lines are written with CR CR LF after them, as the program always has;
// any mix of CR and LF reads alike. Text is GB18030 on disk.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace phonaria {

struct Recipient {
  std::string name;
  std::string number;

  bool operator==(const Recipient&) const = default;
};

// The recipients text cut at ";" and trimmed. Empty entries are dropped when any entry is
// not empty, so a trailing ";" adds nobody; an all-empty text gives one empty entry.
std::vector<std::string> SplitRecipients(std::string_view text);

// Group files are small; a longer file is not read (it adds nobody).
inline constexpr std::size_t kGroupFileCap = 64 * 1024;

inline constexpr std::string_view kGroupExtension = ".group";

// The complete (name, number) pairs of a group file's bytes; a name without its number line
// ends the reading.
std::vector<Recipient> ParseGroupFile(std::string_view bytes);

// The bytes of a group file.
std::string FormatGroupFile(std::span<const Recipient> recipients);

// A group name as its file name: the trimmed name must be one plain local name (no
// separators, control characters, "." or "..") without / \ : * ? " < > |; nullopt otherwise.
std::optional<std::string> GroupFileName(std::string_view name);

// The group names (file names without the extension) in `folder`, unsorted.
std::vector<std::string> ListGroups(const std::string& folder);

// The recipients of the group file at `path`; empty when it cannot be read.
std::vector<Recipient> ReadGroup(const std::string& path);

// Writes a group file (replacing one that exists); false when it cannot be written.
bool WriteGroup(const std::string& path, std::span<const Recipient> recipients);

}  // namespace phonaria
