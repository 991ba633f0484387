// Shortening of long paths for narrow labels, keeping both ends readable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace phonaria {

// Returns `path` when it has at most `max_chars` characters; otherwise keeps
// the first folder and as much of the end as fits, joined by "...", e.g.
// "/home/.../photos/a.jpg". A last component longer than the room is cut at its
// end with "...". Characters are never split.
std::string CompactPath(std::string_view path, std::size_t max_chars);

}  // namespace phonaria
