// The e-book folder setting's dialog.
#pragma once

#include <optional>
#include <string>

namespace phonaria {

// Asks for a new e-book folder ("电子书目录", "请输入新的电子书目录:") starting from `current`;
// the text as typed, or nullopt when cancelled.
std::optional<std::string> AskEbookFolder(const std::string& current);

}  // namespace phonaria
