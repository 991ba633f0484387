// Names that come from outside (a phone listing, a gallery, a URL-decoded title) made into
// one plain name inside a known folder, on the PC or on the phone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

// An outside text as one plain name inside a local folder: path separators and control
// characters become "_"; empty, "." and ".." (which would name the folder itself or its
// parent) and names too long for the file system give nullopt.
std::optional<std::string> LocalNameFor(std::string_view outside_name);

// An outside text as one plain file name inside a phone folder: the phone's separators
// ("\" and "/"), the characters its file system refuses (":*?<>|\"") and control characters
// become "_"; leading and trailing spaces are dropped; empty, "." and ".." and names longer
// than the phone takes give nullopt.
std::optional<std::string> PhoneNameFor(std::string_view outside_name);

}  // namespace phonaria
