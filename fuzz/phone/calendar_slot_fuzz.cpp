// ^SBNR answers as the calendar reads its objects: the parts are delivered in order until the
// taker stops, never more bytes than the answer's hex can hold, and the entry made of them
// writes a text that reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/calendar_entry.h"
#include "phone/at_answers.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: after how many parts the taker stops (0: never).
  const int stop_after = data[0] % 4;
  const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<std::uint8_t> bytes;
  int taken = 0;
  int parts = -1;
  const int walk = phonaria::WalkSbnrParts(
      answer,
      [&](std::span<const std::uint8_t> part) {
        Check(!part.empty());
        if (stop_after != 0 && taken == stop_after) return false;
        ++taken;
        bytes.insert(bytes.end(), part.begin(), part.end());
        return true;
      },
      &parts);
  Check(walk >= -1 && walk <= 1);
  Check(parts == taken);
  Check(bytes.size() * 2 <= answer.size());
  if (walk == -1) Check(stop_after != 0 && taken == stop_after);
  if (walk != 1) return 0;

  const phonaria::CalendarEntry entry =
      phonaria::CalendarEntry::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const std::string first = entry.ToText();
  Check(phonaria::CalendarEntry::Parse(first).ToText() == first);
  return 0;
}
