// Small builders the text-format tests share: a local date-time and CRLF-joined lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/date_time.h"

namespace phonaria::testing_text {

inline DateTime At(int y, int mo, int d, int h, int mi, int s = 0) {
  DateTime t;
  t.year = static_cast<std::uint16_t>(y);
  t.month = static_cast<std::uint16_t>(mo);
  t.day = static_cast<std::uint16_t>(d);
  t.hour = static_cast<std::uint16_t>(h);
  t.minute = static_cast<std::uint16_t>(mi);
  t.second = static_cast<std::uint16_t>(s);
  return t;
}

// The lines, each ended with CR LF as the phone's and the exported texts end them.
inline std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace phonaria::testing_text
