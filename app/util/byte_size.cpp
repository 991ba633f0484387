/*
 * Formats a byte count by integer division, dropping fractions; the limits are strict, so 1048576
 * gives "1,024 KB" and 1048577 gives "1 MB".
 */
#include "app/util/byte_size.h"

namespace phonaria {

std::string FormatByteSize(std::uint64_t n) {
  const char* unit = "字节";
  if (n > 1048576) {
    n /= 1048576;
    unit = "MB";
  } else if (n > 1024) {
    n /= 1024;
    unit = "KB";
  }
  std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped + " " + unit;
}

}  // namespace phonaria
