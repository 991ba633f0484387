// Calendar texts; the written form of a parsed entry must be stable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/calendar_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  phonaria::CalendarEntry e = phonaria::CalendarEntry::Parse(text);
  std::string first = e.ToText();
  std::string second = phonaria::CalendarEntry::Parse(first).ToText();
  if (first != second) __builtin_trap();
  return 0;
}
