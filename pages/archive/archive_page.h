// The File menu's backup and restore of the whole phone: a module without a page of its own
// (hidden in the page table), whose commands run beside whatever page is shown.
#pragma once

#include <memory>
#include <span>

#include "app/page.h"

namespace phonaria {

std::unique_ptr<PageModule> MakeArchivePage();
// Its commands in the File menu.
std::span<const FileMenuCommand> ArchiveFileMenu();

}  // namespace phonaria
