// Where a sortable page keeps its sort column and order between runs: "SortIndex" and
// "Ascending" (1 or 0) in its settings section. Header-only: the pages that
// use it link the settings.
#pragma once

#include <string_view>

#include "app/page_module.h"
#include "app/settings/settings.h"

namespace phonaria {

struct SortSetting {
  std::string_view section;
  int default_column = 0;

  int Column() const { return Settings::Global().GetInt(section, "SortIndex", default_column); }
  bool Ascending() const { return Settings::Global().GetInt(section, "Ascending", 1) != 0; }
  // Keeps the part of the sort setting a sort command changed.
  void Save(SortChange change, int column, bool ascending) const {
    if (change == SortChange::kColumn) Settings::Global().SetInt(section, "SortIndex", column);
    else Settings::Global().SetInt(section, "Ascending", ascending ? 1 : 0);
  }
};

}  // namespace phonaria
