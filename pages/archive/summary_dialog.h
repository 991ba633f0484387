// The dialog that ends a backup or restore: the outcome, and below it a list of lines (the
// figures and every item named), drawn as text.
#pragma once

#include <string>

#include "pages/archive/archive_texts.h"

namespace phonaria {

// Shows the summary modally until the user closes it (UI thread).
void ShowSummary(std::string caption, const SummaryText& text);

}  // namespace phonaria
