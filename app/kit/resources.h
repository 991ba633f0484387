// The program's page resources: pictures and HTML fragments under res/, served
// by the shell at /res/. Bitmap <id> is res/bitmap/<id>.png; HTML resource
// <name> is res/html/<name>.html.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

// The folder holding the resources: res/ of the program's installed files
// (InstalledFilesDir), unless a test set another.
std::string ResourceDir();
void SetResourceDir(std::string dir);

// "<img src='/res/bitmap/<id>.png' border=0 EXTRA>" (without EXTRA: "... border=0>")
// for bitmaps (type 2); "/res/html/<id>.html" for HTML resources (type 23);
// empty for other types.
std::string ResImageTag(int type, int id, std::string_view extra = {});

// The content of HTML resource `name` (res/html/<name>.html); nullopt when it is
// missing. Names are plain file names: anything with a separator or ".." is refused.
std::optional<std::string> ReadHtmlResource(std::string_view name);

}  // namespace phonaria
