// Sizes as the pages show them: "1,024 字节", "1 KB", "4 MB".
#pragma once

#include <cstdint>
#include <string>

namespace phonaria {

// Above 1048576 bytes whole megabytes "MB", above 1024 whole kilobytes "KB",
// else bytes "字节"; digits grouped by three with ","; a space before the unit.
std::string FormatByteSize(std::uint64_t n);

}  // namespace phonaria
