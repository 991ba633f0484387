// A small modal dialog asking for one name: caption, prompt, an edit, OK and Cancel. OK is
// enabled only while the trimmed text is a name (not empty, none of / \ : * ? " < > |);
// the same rule is checked again when OK arrives, whatever the browser showed. A caller may
// narrow the rule further (`accept` gets the trimmed text).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

// A caller's further rule for the name (it gets the trimmed text).
using NameRule = std::function<bool(std::string_view)>;

// Shows the dialog: the trimmed name when OK closed it, else nullopt.
std::optional<std::string> AskForName(std::string caption, std::string prompt, std::string text = {},
                                      NameRule accept = {});

}  // namespace phonaria
