// Pure helpers of the file manager: phone names as local file names, the
// internal addresses the page and the file pane build, and the texts of the
// list pane's cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/util/safe_names.h"
#include "app/util/url.h"
#include "phone/folder_entry.h"

namespace phonaria {

// "/explorer/browse=" + the escaped phone path (as written into page links).
std::string BrowseLink(std::string_view phone_path);
// The pane's addresses.
std::string BrowseAddress(std::string_view phone_path);
std::string NewFolderAddress(std::string_view name);
std::string RenameAddress(std::string_view old_name, std::string_view new_name);

// The phone path a "browse=" / "create=" argument names: decoded, "/" read as
// "\", a leading "\" added, a trailing "\" removed unless the path is the root.
std::string BrowsePathFromArgument(std::string_view argument);
// Splits a "rename=" argument at its first literal "?" and decodes both names;
// nullopt without a "?".
std::optional<std::pair<std::string, std::string>> SplitRenameArgument(std::string_view argument);

// The phone folder with one trailing "\".
std::string WithTrailingBackslash(std::string_view path);

// The two paths a rename in `folder` sends: the folder with "/" separators and a
// trailing "/", followed by the old and by the new name.
std::pair<std::string, std::string> RenamePaths(std::string_view folder, std::string_view old_name,
                                                std::string_view new_name);

// Removes the first entry named "telecom" (any letter case) when `path` is the root.
void HidePhoneStoreFolder(std::string_view path, FolderEntryList& entries);

// The characters a new name may not hold, as the pane's message lists them.
inline constexpr std::string_view kRefusedNameCharacters = "/\\:*?<>|\"";
bool HasRefusedNameCharacter(std::string_view name);

// List pane cells: "1,234,567" (empty for -1) and "2009-09-28 14:05" (empty
// when the month is 0).
std::string PaneSizeText(long long size);
std::string PaneDateText(const SystemTime& time);

// Case-blind name order with folders first: the list pane's order of entry indices.
std::vector<int> PaneOrder(const FolderEntryList& entries);

}  // namespace phonaria
