// Request heads as they arrive: the scan gives the same answer however the bytes were split
// on the way (a head found in a prefix is the head of the whole), a complete head keeps to
// its limits and ends with an empty line, and the access check of its fields never lets a
// request in without this run's session.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/http/access_policy.h"
#include "app/http/request_head.h"
#include "fuzz/fuzz_check.h"

using namespace phonaria;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const HeadLimits limits{.max_bytes = 2048, .max_header_lines = 20};
  const HeadScan whole = ScanRequestHead(bytes, limits);
  if (whole.state == HeadState::kComplete) {
    Check(whole.length <= limits.max_bytes && whole.length <= size);
    Check(bytes.substr(0, whole.length).ends_with("\r\n"));
    // The head alone scans the same.
    const HeadScan alone = ScanRequestHead(bytes.substr(0, whole.length), limits);
    Check(alone.state == HeadState::kComplete && alone.length == whole.length);
  }
  // Any prefix is incomplete or agrees with the whole.
  for (std::size_t cut : {size / 3, size / 2, size - size / 4}) {
    const HeadScan part = ScanRequestHead(bytes.substr(0, cut), limits);
    if (part.state == HeadState::kComplete) Check(whole.state == HeadState::kComplete && part.length == whole.length);
    if (part.state == HeadState::kTooLarge || part.state == HeadState::kTooManyLines)
      Check(whole.state == part.state);
  }
  if (whole.state != HeadState::kComplete) return 0;
  const std::string_view head = bytes.substr(0, whole.length);
  static AccessPolicy policy("phonaria-0000000000000000.localhost", 8080);
  const RequestFacts facts{.method = HeadMethod(head),
                           .path = "/doc",
                           .host = HeadField(head, "Host").value_or(""),
                           .cookie = HeadField(head, "Cookie").value_or(""),
                           .origin = HeadField(head, "Origin"),
                           .fetch_site = HeadField(head, "Sec-Fetch-Site")};
  // The session secret is random: no input can hold it.
  Check(!std::holds_alternative<Allow>(policy.Check(facts)));
  Check(!policy.HasSession(facts.cookie));
  return 0;
}
