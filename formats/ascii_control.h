// The ASCII control characters (C0 and DEL), which names and paths from outside may not carry.
#pragma once

namespace phonaria {

constexpr bool IsAsciiControl(unsigned char u) { return u < 0x20 || u == 0x7F; }

}  // namespace phonaria
