// Where a request's head ends and whether it keeps within its limits, as the connection
// front sees the bytes arrive.
#include "app/http/request_head.h"

#include <string>

#include <gtest/gtest.h>

namespace phonaria {
namespace {

TEST(RequestHead, EndsAtTheFirstEmptyLineAfterTheRequestLine) {
  struct Case {
    const char* what;
    std::string bytes;
    HeadState state;
    std::size_t length;
  };
  const std::string get = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  const Case cases[] = {
      {"nothing yet", "", HeadState::kIncomplete, 0},
      {"the request line only", "GET / HTTP/1.1\r\n", HeadState::kIncomplete, 0},
      {"a whole head", get, HeadState::kComplete, get.size()},
      {"a head and its body", get + "{\"a\":1}", HeadState::kComplete, get.size()},
      {"two pipelined requests", get + get, HeadState::kComplete, get.size()},
      {"no header lines", "GET / HTTP/1.1\r\n\r\n", HeadState::kComplete, 18},
      // The server skips a line ended by a bare LF, and so must the scan.
      {"a bare LF line before the end", "GET / HTTP/1.1\r\nA: b\n\r\n", HeadState::kComplete, 23},
      {"bare LFs do not end it", "GET / HTTP/1.1\nA: b\n\n\n", HeadState::kIncomplete, 0},
      {"an empty request line is still the request line", "\r\n\r\n", HeadState::kComplete, 4},
  };
  for (const Case& c : cases) {
    const HeadScan scan = ScanRequestHead(c.bytes);
    EXPECT_EQ(scan.state, c.state) << c.what;
    EXPECT_EQ(scan.length, c.length) << c.what;
  }
}

TEST(RequestHead, IsRefusedAsSoonAsItPassesALimit) {
  const HeadLimits limits{.max_bytes = 64, .max_header_lines = 3};
  const std::string line = "A: b\r\n";
  const std::string start = "GET / HTTP/1.1\r\n";
  // Three header lines are allowed; the fourth is refused before the head ends.
  EXPECT_EQ(ScanRequestHead(start + line + line + line + "\r\n", limits).state, HeadState::kComplete);
  EXPECT_EQ(ScanRequestHead(start + line + line + line + line, limits).state, HeadState::kTooManyLines);
  // A head of exactly the limit is taken; one byte more is not, complete or not.
  const std::string exact = start + "X: " + std::string(64 - start.size() - 7, 'x') + "\r\n\r\n";
  ASSERT_EQ(exact.size(), 64u);
  EXPECT_EQ(ScanRequestHead(exact, limits).state, HeadState::kComplete);
  const std::string over = start + "X: " + std::string(64 - start.size() - 6, 'x') + "\r\n\r\n";
  EXPECT_EQ(ScanRequestHead(over, limits).state, HeadState::kTooLarge);
  // A line without end is cut off at the limit, without waiting for more.
  EXPECT_EQ(ScanRequestHead(start + std::string(40, 'x'), limits).state, HeadState::kIncomplete);
  EXPECT_EQ(ScanRequestHead(start + std::string(48, 'x'), limits).state, HeadState::kTooLarge);
  // The body after a head within the limits does not count.
  EXPECT_EQ(ScanRequestHead(start + "\r\n" + std::string(1000, 'x'), limits).state, HeadState::kComplete);
}

TEST(RequestHead, FieldsAreFoundByNameWithoutRegardToCase) {
  const std::string head =
      "POST /nav HTTP/1.1\r\nhost:  a.localhost:8080 \r\nCookie: x=1; phonaria=s\r\nHOST: second\r\n"
      "X-Empty:\r\nXHost: no\r\n\r\n";
  EXPECT_EQ(HeadMethod(head), "POST");
  EXPECT_EQ(HeadField(head, "Host"), "a.localhost:8080");  // the first one, spaces removed
  EXPECT_EQ(HeadField(head, "cookie"), "x=1; phonaria=s");
  EXPECT_EQ(HeadField(head, "X-Empty"), "");
  EXPECT_EQ(HeadField(head, "Origin"), std::nullopt);
  EXPECT_EQ(HeadField("GET / HTTP/1.1\r\n\r\n", "Host"), std::nullopt);
  // The request line is never a field.
  EXPECT_EQ(HeadField("Host: x\r\n\r\n", "Host"), std::nullopt);
}

}  // namespace
}  // namespace phonaria
