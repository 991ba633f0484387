// File type names and icons for the list pane: the MIME type guessed from the
// name alone (shared-mime-info through GIO, no file is read), its localized
// description, and an icon of the installed icon theme served at /icons/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

struct FileTypeInfo {
  std::string mime;         // e.g. "text/plain"
  std::string description;  // e.g. "plain text document"; empty when unknown
  std::string icon;         // icon name served at "/icons/<name>.png"; empty when none
};

// Thread-safe, cached per extension.
FileTypeInfo LookUpFileType(std::string_view name, bool folder);

// The file of an icon that LookUpFileType handed out; nullopt for any other name.
std::optional<std::string> IconFile(std::string_view icon_name);

}  // namespace phonaria
