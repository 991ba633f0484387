// The insert-object dialog: the text codes of the phones' built-in pictures, animations and
// sounds, listed for Siemens (three groups under headings) or Nokia (the flash symbol).
#pragma once

#include <optional>
#include <string>

namespace phonaria {

// Shows the insert-object dialog: the text to insert when OK closed it (empty when no row was
// chosen), else nullopt.
std::optional<std::string> ChooseInsertObject();

}  // namespace phonaria
