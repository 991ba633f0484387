// Opening a start address in the user's browser without putting it on any command line,
// where other users of the machine could read it: the address goes into a small page in
// the user's private folder (readable by them alone) that leads the browser on to it, and
// the desktop's opener is given only that file's name.
#pragma once

#include <optional>
#include <string>

namespace phonaria {

// Writes the leading page for `start_address` into `private_folder` and starts the desktop's
// opener (xdg-open) on it, not waiting for it. The page's path; nullopt when it could not be
// written (nothing is opened then).
std::optional<std::string> OpenInBrowser(const std::string& private_folder, const std::string& start_address);

}  // namespace phonaria
