/*
 * Sends one AT command at a time and gathers its answer from as many reads as it takes. The loop
 * ends on the success text, on ERROR, on a failed read or on a full buffer, and only a success
 * yields text. Judging and zero-byte trimming are free functions without state, so the BFB channel
 * applies the same rules to framed answers.
 */
#include "phone/at_channel.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "formats/byte_view.h"

namespace phonaria {

AtVerdict JudgeAtAnswer(std::string_view answer, std::string_view success) {
  if (answer.find(success) != std::string_view::npos) return AtVerdict::kSuccess;
  if (answer.find(kAtError) != std::string_view::npos) return AtVerdict::kError;
  return AtVerdict::kIncomplete;
}

std::string AnswerText(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

std::string_view AtAnswerBody(std::string_view answer, bool first_line_only) {
  const std::size_t start = answer.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return {};
  answer.remove_prefix(start);
  return first_line_only ? answer.substr(0, answer.find('\r')) : answer;
}

std::optional<std::string> AtChannel::Transact(std::string_view command, std::string_view success,
                                               int timeout_ms) {
  if (!port_.IsOpen()) return std::nullopt;
  if (!port_.Write(BytesOf(command)))
    return std::nullopt;
  std::string answer;
  for (;;) {
    if (answer.size() >= kMaxAnswerBytes) return std::nullopt;  // no final result in a full buffer
    const std::size_t before = answer.size();
    answer.resize(before + std::min(kReadChunk, kMaxAnswerBytes - before));
    const long n = port_.ReadSome(
        std::span(reinterpret_cast<std::uint8_t*>(answer.data()) + before, answer.size() - before),
        timeout_ms);
    if (n <= 0) {
      // Time-out, or the device went away: give up on this answer.
      port_.Purge();
      line_failed_();
      return std::nullopt;
    }
    answer.resize(before + static_cast<std::size_t>(n));
    // The whole text is judged, not just the new bytes, because a read may end between the O and
    // the K.
    const AtVerdict verdict = JudgeAtAnswer(answer, success);
    // ERROR is a proper reply from a working line, so unlike a time-out it neither purges the port
    // nor calls line_failed_.
    if (verdict == AtVerdict::kError) return std::nullopt;
    if (verdict == AtVerdict::kSuccess) break;
  }
  const std::size_t echo = answer.find(command);
  const std::size_t start = echo == std::string::npos ? 0 : echo + command.size();
  return AnswerText(std::string_view(answer).substr(start));
}

}  // namespace phonaria
