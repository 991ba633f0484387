// The help page ("help"): the version page with the program's
// functions, and the fragments fetched from the maker's server in its place.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/page.h"
#include "pages/help/help_view.h"

namespace phonaria {

HelpAddresses LoadHelpAddresses();

class HelpPage : public PageModule {
 public:
  HelpPage();
  std::string Document() const override;

 private:
  // The fragment last fetched, shown in place of the version page; none shows the version page.
  std::optional<std::string> fetched_;
};

std::unique_ptr<PageModule> MakeHelpPage();

}  // namespace phonaria
