// The head of an HTTP request as it arrives, before the server parses it: where it ends,
// whether it stays within the limits, and the few fields the connection front needs to
// decide which workers may serve it. The server reads heads the same way: lines end with
// LF, and the head ends at the first line that is exactly CR LF after the request line.
//
// Edge cases:
// - Bytes after the head (a body, a pipelined request) are not part of it.
// - The request line counts toward the byte limit but not toward the header lines.
// - A head is refused as too large as soon as `max_bytes` bytes hold no end, and as having
//   too many lines as soon as the header lines seen exceed `max_header_lines`, even while
//   incomplete, so that a client streaming lines is cut off without buffering them.
// - A header name is matched without regard to case; the first occurrence wins (as the
//   server's own lookup does); a value has its surrounding spaces and tabs removed.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace phonaria {

struct HeadLimits {
  std::size_t max_bytes = 16 * 1024;    // request line, header lines and the final CR LF
  std::size_t max_header_lines = 100;   // lines after the request line
};

enum class HeadState { kIncomplete, kComplete, kTooLarge, kTooManyLines };

struct HeadScan {
  HeadState state = HeadState::kIncomplete;
  std::size_t length = 0;  // bytes of the head, its final CR LF included (kComplete only)
};

// Where the head in `received` (the bytes of a connection since its last request) ends.
HeadScan ScanRequestHead(std::string_view received, const HeadLimits& limits = {});

// The method of a complete head: the request line up to its first space.
std::string_view HeadMethod(std::string_view head);

// The value of the header `name` in a complete head; nullopt when absent.
std::optional<std::string_view> HeadField(std::string_view head, std::string_view name);

}  // namespace phonaria
