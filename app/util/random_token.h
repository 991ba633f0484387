// The one source of unguessable tokens (the start address's access token, one-off file
// addresses): the kernel's random generator, hex encoded.
#pragma once

#include <cstddef>
#include <string>

namespace phonaria {

// 2 * `bytes` lower-case hex digits. There is no predictable fallback: when the kernel
// cannot give random bytes the program stops (std::terminate) rather than hand out a token
// that can be guessed.
std::string RandomToken(std::size_t bytes = 16);

}  // namespace phonaria
