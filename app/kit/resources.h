// The program's page resources under res/, served by the shell at /res/: HTML
// resource <name> is res/html/<name>.html; the pictures are named in pictures.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

// The folder holding the resources: res/ of the program's installed files
// (InstalledFilesDir), unless a test set another.
std::string ResourceDir();
void SetResourceDir(std::string dir);

// The content of HTML resource `name` (res/html/<name>.html); nullopt when it is
// missing. Names are plain file names: anything with a separator or ".." is refused.
std::optional<std::string> ReadHtmlResource(std::string_view name);

}  // namespace phonaria
