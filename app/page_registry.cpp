// The page table: index 0..8 -> the factory of that page's module. One line per page;
// nullptr = not built yet (the page shows its title bar only). Linked into the program
// itself, together with the page libraries (see app/shell.cmake).
#include "app/page_registry.h"

#include <iterator>
#include "pages/explorer/explorer_page.h"
#include "pages/help/help_page.h"
#include "pages/info/info_page.h"

namespace phonaria {

namespace {
constexpr PageFactory kPages[] = {
    MakeInfoPage,  // 0 "info"
    nullptr,  // 1 "sms"
    nullptr,  // 2 "logo"
    nullptr,  // 3 "ringtone"
    nullptr,  // 4 "vcard"
    nullptr,  // 5 "vcalendar"
    nullptr,  // 6 "ebook"
    MakeExplorerPage,  // 7 "explorer"
    MakeHelpPage,  // 8 "help"
};
}  // namespace

void RegisterPages() {
  for (int i = 0; i < static_cast<int>(std::size(kPages)); ++i) SetPageFactory(i, kPages[i]);
}

}  // namespace phonaria
