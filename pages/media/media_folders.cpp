/*
 * Remembers the folder a user picks and passes a page's folders on to be served.
 */
#include "pages/media/media_folders.h"

#include <utility>
#include <vector>

#include "app/file_dialog.h"
#include "app/local_files.h"
#include "app/settings/settings.h"

namespace phonaria {

std::optional<std::string> ChooseRememberedFolder(std::string_view section, std::string_view key,
                                                  const std::string& title) {
  std::string folder = Settings::Global().GetString(section, key);
  if (!BrowseForFolder(title, folder)) return std::nullopt;
  // Callers append file names directly, and IsFileOfFolder refuses a folder without the final
  // slash.
  if (folder.empty() || folder.back() != '/') folder += '/';
  // Stored only after a choice, so cancelling leaves the remembered folder as it was.
  Settings::Global().SetString(section, key, folder);
  return folder;
}

void ServeMediaFolders(std::string_view owner, const std::string& own_folder, const std::string& local_folder) {
  std::vector<std::string> folders = {own_folder};
  if (!local_folder.empty()) folders.push_back(local_folder);
  ServeLocalFolders(owner, std::move(folders));
}

}  // namespace phonaria
