/*
 * Works on the raw bytes of a connection and copies nothing: the views returned point into the
 * caller's buffer and hold only while it does. ScanRequestHead keeps no state, so each call reads
 * again from the first byte. HeadMethod and HeadField check no limits and expect just the bytes
 * whose length a kComplete scan reported.
 */
#include "app/http/request_head.h"

#include "formats/ascii_case.h"

namespace phonaria {

HeadScan ScanRequestHead(std::string_view received, const HeadLimits& limits) {
  std::size_t line_start = 0;
  std::size_t header_lines = 0;
  bool request_line = true;
  for (;;) {
    const std::size_t end = received.find('\n', line_start);
    if (end == std::string_view::npos) {
      // Nothing more can end the head within the limit.
      if (received.size() >= limits.max_bytes) return {HeadState::kTooLarge, 0};
      return {HeadState::kIncomplete, 0};
    }
    // `end` is an index, so the count is one more: with a limit of 16384, an LF at index 16383
    // still fits.
    if (end + 1 > limits.max_bytes) return {HeadState::kTooLarge, 0};
    const std::string_view line = received.substr(line_start, end + 1 - line_start);
    // The first line is never tested for being blank: a lone CR LF is incomplete, and two give a
    // head of length 4.
    if (request_line) {
      request_line = false;
    } else if (line == "\r\n") {
      return {HeadState::kComplete, end + 1};
    } else if (++header_lines > limits.max_header_lines) {
      return {HeadState::kTooManyLines, 0};
    }
    line_start = end + 1;
  }
}

std::string_view HeadMethod(std::string_view head) { return head.substr(0, head.find_first_of(" \r\n")); }

std::optional<std::string_view> HeadField(std::string_view head, std::string_view name) {
  std::size_t line_start = head.find('\n');
  while (line_start != std::string_view::npos && line_start + 1 < head.size()) {
    ++line_start;
    const std::size_t end = head.find('\n', line_start);
    std::string_view line = head.substr(line_start, end == std::string_view::npos ? head.npos : end - line_start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    // No colon gives npos, which equals no name's length; "Host : x" has its colon at 5, not 4,
    // and is passed over.
    if (colon == name.size() && EqualsNoCase(line.substr(0, colon), name)) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      return value;
    }
    line_start = end;
  }
  return std::nullopt;
}

}  // namespace phonaria
