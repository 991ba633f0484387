// The one place that says where the program's own files are: the shell page (web/), the page
// resources (res/) and the simulated phone's images (sim/images/).
#pragma once

#include <string>

namespace phonaria {

// "share/phonaria" beside the folder of the running executable when it holds the resources
// (the installed program: <prefix>/bin and <prefix>/share/phonaria; a build tree has the
// same layout, made by the build); else $PHONARIA_DATA_DIR. Never ends with "/".
std::string InstalledFilesDir();

}  // namespace phonaria
