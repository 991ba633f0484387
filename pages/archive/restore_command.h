// The File menu's "恢复到手机...": the archive folder, the areas, the plans asked about once,
// the restore as a progress job with Cancel, and its summary per area.
#pragma once

#include "app/page.h"

namespace phonaria {

// The handler of the command (UI thread).
Reply StartPhoneRestore();

}  // namespace phonaria
