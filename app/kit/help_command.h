// The "help=" command of a page that shows a help text on request: "help=1" (any argument but
// "0" or none) shows it and "help=0" hides it, and the page is drawn again. The label is the
// one for `shown` as it is when the table is built; a page whose table outlives a change
// rebuilds it, or answers the label itself.
#pragma once

#include <string_view>

#include "app/page_module.h"

namespace phonaria {

inline PageCommand HelpCommand(bool& shown, std::string_view hidden_label = "操作说明",
                               std::string_view shown_label = "关闭帮助") {
  return {"help=", shown ? shown_label : hidden_label, [&shown](std::string_view argument) -> Reply {
            shown = argument != "0" && !argument.empty();
            return Outcome::kRedraw;
          }};
}

}  // namespace phonaria
