// The restore's texts: the plans the user is asked about once, and the summary per area,
// as pure functions of the engine's values.
#pragma once

#include <string>
#include <vector>

#include "pages/archive/archive_texts.h"
#include "pages/backup/phone_restore.h"

namespace phonaria {

// One line per area (what it writes, or why it is skipped), each item below it with what it
// replaces on the phone.
std::vector<std::string> RestorePlanLines(const std::vector<AreaPlan>& plans);

// The outcome, and per area what was written, every item the phone refused and what was
// skipped; for a damaged archive the files named.
SummaryText RestoreSummary(const RestoreResult& result);

}  // namespace phonaria
