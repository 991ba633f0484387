// The local folders of the pictures and ringtones pages: the folder the user picks (its last
// choice kept in the settings) and the folders a page serves to the browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

// The folder picker opened at the folder remembered under [section] key; the chosen folder
// (ending with "/") is remembered there and returned; nullopt when the user cancels.
std::optional<std::string> ChooseRememberedFolder(std::string_view section, std::string_view key,
                                                  const std::string& title);

// Serves `own_folder` (the page's files in the data folder) and, when set, `local_folder`
// (the folder the page lists) under `owner`.
void ServeMediaFolders(std::string_view owner, const std::string& own_folder, const std::string& local_folder);

}  // namespace phonaria
