// The AT channel: one command line written to the phone and its answer read
// back on the plain (unframed) line, with the phone's echo skipped; and the AT
// dialogue's fixed texts, which the framed AT commands of the BFB channel share.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "phone/serial_port.h"

namespace phonaria {

// ---- The AT texts this link relies on, all in one place ----
inline constexpr std::string_view kAtOk = "OK";        // final result: success
inline constexpr std::string_view kAtError = "ERROR";  // final result: failure
inline constexpr std::string_view kAtPrompt = "> ";    // the phone waits for data
inline constexpr char kAtEndOfData = '\x1A';           // Ctrl-Z ends PDU and object data

// The longest answer taken (a reply buffer of 51200 bytes with its terminating
// zero); a longer one without a final result fails.
inline constexpr std::size_t kMaxAnswerBytes = 51199;

enum class AtVerdict { kIncomplete, kSuccess, kError };
// Judges the answer read so far as a whole: the success text anywhere in it
// wins, then "ERROR"; anything else waits for more.
AtVerdict JudgeAtAnswer(std::string_view answer, std::string_view success);

// An answer as text: it ends at the first zero byte the phone may have sent.
std::string AnswerText(std::string_view bytes);

// The part of an answer a command uses: past the leading CR and LF, and with
// `first_line_only` cut at the next CR.
std::string_view AtAnswerBody(std::string_view answer, bool first_line_only);

class AtChannel {
 public:
  // `line_failed` runs when an answer times out or the device fails, after
  // the line was purged; the link's owner decides whether to drop the link.
  AtChannel(SerialPort& port, std::function<void()> line_failed)
      : port_(port), line_failed_(std::move(line_failed)) {}

  // Writes `command` (the whole line with its CR) and reads until the answer
  // holds `success` (the answer) or "ERROR" (nullopt). The answer starts after
  // the phone's echo of the command, or at its start when there is no echo.
  std::optional<std::string> Transact(std::string_view command, std::string_view success,
                                      int timeout_ms);

 private:
  static constexpr std::size_t kReadChunk = 512;  // the answer is judged after every chunk

  SerialPort& port_;
  std::function<void()> line_failed_;
};

}  // namespace phonaria
