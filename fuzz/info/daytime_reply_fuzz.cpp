// The daytime server's answer is outside bytes: any of them must parse or be refused,
// and an accepted one must give a real time for the phone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pages/info/daytime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  if (auto utc = phonaria::ParseDaytimeReply(reply)) {
    const phonaria::SystemTime t = phonaria::PhoneTimeFromUtc(*utc, 255);
    if (t.year > 99 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
        t.second > 60)
      std::abort();
  }
  return 0;
}
