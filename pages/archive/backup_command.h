// The File menu's "备份手机...": where to, the backup as a progress job with Cancel, and its
// summary with the archive's check.
#pragma once

#include "app/page.h"

namespace phonaria {

// The handler of the command (UI thread).
Reply StartPhoneBackup();

}  // namespace phonaria
