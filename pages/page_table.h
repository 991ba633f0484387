// The program's pages, in toolbar order: the one place that links the pages into the program.
#pragma once

#include "app/page_table.h"

namespace phonaria {

PageTable ProgramPages();

}  // namespace phonaria
