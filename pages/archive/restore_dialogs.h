// The restore's questions: which areas to write back, and the plans asked about once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pages/backup/phone_restore.h"

namespace phonaria {

// A check box per area key (all checked at first); the keys left checked, in the given
// order, or nullopt when cancelled. UI thread.
std::optional<std::vector<std::string>> ChooseRestoreAreas(const std::vector<std::string>& keys);

// Shows every area's plan and asks once whether to write it; true for "是". Any thread (the
// restore asks from its worker).
bool ConfirmRestorePlans(const std::vector<AreaPlan>& plans);

}  // namespace phonaria
