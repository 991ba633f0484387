// The one place that says where the program's own files are: the shell page (web/), the page
// resources (res/) and the simulated phone's images (sim/images/).
#pragma once

#include <string>

namespace phonaria {

// $PHONARIA_DATA_DIR when set; else "share/phonaria" beside the folder of the running
// executable when it holds the resources (an installed program); else the source tree the
// program was built from. Never ends with "/".
std::string DataDir();

}  // namespace phonaria
