/*
 * Maps page indexes to factories in one shared array; a page created before registration is a
 * placeholder.
 */
#include <array>

#include "app/page_registry.h"
#include "app/view.h"

namespace phonaria {

namespace {
std::array<PageFactory, kPageCount>& Factories() {
  static std::array<PageFactory, kPageCount> factories{};
  return factories;
}
}  // namespace

void SetPageFactory(int index, PageFactory factory) {
  if (index >= 0 && index < kPageCount) Factories()[index] = factory;
}

std::unique_ptr<PageModule> CreatePageModule(int index, View* view) {
  if (index < 0 || index >= kPageCount) return nullptr;
  PageFactory factory = Factories()[index];
  // Index 1, registered as nullptr, gets a placeholder; a factory that returns null leaves the
  // module null.
  std::unique_ptr<PageModule> module = factory ? factory() : MakePlaceholderPage(index);
  if (module) module->AttachView(view);
  return module;
}

}  // namespace phonaria
