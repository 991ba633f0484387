// The BFB channel: frames on the serial line (sent in checked chunks, answers
// collected chunk by chunk), the switch of the phone into and out of BFB mode
// with its line speeds, AT commands inside AT frames, and OBEX packets inside
// data frames with their sequence numbers, retries and acknowledgements.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "phone/at_channel.h"
#include "phone/serial_port.h"

namespace phonaria {

class BfbChannel {
 public:
  // `at` carries the switch command; `line_failed` runs when an exchange got
  // no answer (time-out, bad chunks) so the owner can drop the link.
  BfbChannel(SerialPort& port, AtChannel& at, std::function<void()> line_failed)
      : port_(port), at_(at), line_failed_(std::move(line_failed)) {}

  enum class Entry {
    kRefused,      // the phone refused "at^sbfb=1": still in AT mode
    kNoInterface,  // switched, but the interface check failed: leave again
    kReady,        // framed, at the speed the model allows
  };
  // "at^sbfb=1" (tried twice), the line to 57600 baud, the interface check,
  // then 115200 baud unless `keep_low_speed`.
  Entry Enter(bool keep_low_speed);
  // "at^sbfb=0" in an AT frame (its answer does not matter), then the line
  // back to `baud`.
  void Leave(int baud);
  // For a phone that does not answer a plain "AT": one left in BFB mode by an
  // earlier abrupt close is asked to return to AT mode at either BFB line
  // speed; the line ends at `baud`, purged.
  void RecoverAtMode(int baud);

  // An AT command in AT frames: the answer from its start (there is no echo)
  // once it holds `success`; nullopt on "ERROR" or no answer.
  std::optional<std::string> TransactAt(std::string_view command, std::string_view success,
                                        int timeout_ms);
  // One OBEX packet in a data frame and the answer packet. A failed attempt
  // (time-out, bad chunk, bad CRC, other sequence number) is followed by up to
  // `tries` - 1 more, each after draining the line: the phone repeats its
  // answer, the request is not sent again.
  std::optional<std::vector<std::uint8_t>> ExchangeObex(std::span<const std::uint8_t> packet,
                                                        int timeout_ms, int tries);

 private:
  struct Chunk {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> payload;
  };
  bool SendFrame(std::uint8_t type, std::span<const std::uint8_t> payload);
  bool SendAck();
  // One wire chunk; nullopt on time-out, read error or a bad header.
  std::optional<Chunk> ReadChunk(int timeout_ms);
  void DrainLine();
  // A speed or interface frame and the one chunk of its answer; nullopt when
  // no chunk of that type came.
  std::optional<std::vector<std::uint8_t>> ExchangeControl(std::uint8_t type,
                                                           std::span<const std::uint8_t> payload,
                                                           int timeout_ms);
  bool CheckInterface();
  bool RequestSpeed(int speed);

  SerialPort& port_;
  AtChannel& at_;
  std::function<void()> line_failed_;
};

}  // namespace phonaria
