// The page table: index 0..8 -> the factory of that page's module.
#pragma once

#include <memory>

#include "app/page_module.h"

namespace phonaria {

// Constructs the module of a page (0..8; anything else gives none) and attaches the view.
std::unique_ptr<PageModule> CreatePageModule(int index, View* view);

// The factory of each page; pages without one show their title bar only.
using PageFactory = std::unique_ptr<PageModule> (*)();
void SetPageFactory(int index, PageFactory factory);

// Fills the page table (app/page_registry.cpp, linked into the program with the pages).
void RegisterPages();

// A page that exists only as its title bar (pages not built yet).
std::unique_ptr<PageModule> MakePlaceholderPage(int index);

// Test-only hooks page (dispatched under the key "test"); null unless enabled.
PageModule* TestHooksPage();
void EnableTestHooks();
bool TestHooksEnabled();

}  // namespace phonaria
