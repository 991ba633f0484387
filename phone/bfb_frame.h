// BFB framing codec: frames cut into wire chunks of at most 32 payload bytes
// with a check byte, OBEX data frames with sequence number and CRC, and the
// receiver that reassembles an OBEX answer from its chunks. The exchange on the
// line is the BFB channel's (phone/bfb_channel.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace phonaria {

// ---- The BFB bytes this link uses, all in one place ----

// Frame types (the first byte of every wire chunk).
inline constexpr std::uint8_t kBfbSpeed = 0x01;
inline constexpr std::uint8_t kBfbInterface = 0x02;
inline constexpr std::uint8_t kBfbAt = 0x06;
inline constexpr std::uint8_t kBfbData = 0x16;
inline constexpr std::size_t kBfbChunkMax = 32;

// Data frame kinds (each followed by its complement): acknowledgement, the
// frame carrying an OBEX CONNECT, any other OBEX packet.
inline constexpr std::uint8_t kBfbKindAck = 0x01;
inline constexpr std::uint8_t kBfbKindConnect = 0x02;
inline constexpr std::uint8_t kBfbKindPacket = 0x03;

// Interface check: the request byte, and the byte the phone appends to it.
inline constexpr std::uint8_t kBfbInterfaceCheck = 0x14;
inline constexpr std::uint8_t kBfbInterfaceOk = 0xAA;
// Line-speed frame: the request starts with kBfbSpeedRequest, the speed text
// and the fixed trailer; the phone repeats it with kBfbSpeedAnswer in front.
inline constexpr std::uint8_t kBfbSpeedRequest = 0xC0;
inline constexpr std::uint8_t kBfbSpeedAnswer = 0xCC;
inline constexpr std::uint8_t kBfbSpeedTrailer[] = {0x0D, 0xD2, 0x2B};

// The line speeds of BFB mode: the phone switches to the low one; the high one
// follows unless the model keeps the low speed.
inline constexpr int kBfbLowSpeed = 57600;
inline constexpr int kBfbHighSpeed = 115200;

inline constexpr std::uint16_t kPppGoodResidue = 0xF0B8;

// PPP frame check sequence (reflected 0x8408) continued from `fcs`; not complemented.
std::uint16_t PppFcsUpdate(std::uint16_t fcs, std::span<const std::uint8_t> bytes);
// The check value sent after the data: complement of the FCS from 0xFFFF.
std::uint16_t PppFcs(std::span<const std::uint8_t> bytes);

// The wire bytes of a frame: chunks of type, length, type^length, payload.
std::vector<std::uint8_t> BuildBfbChunks(std::uint8_t type, std::span<const std::uint8_t> payload);

// True when a chunk header is acceptable (check byte matches, length 1..32).
bool BfbChunkHeaderValid(std::uint8_t type, std::uint8_t length, std::uint8_t check);

// Payload of a data frame carrying one OBEX packet with sequence number `seq`.
std::vector<std::uint8_t> BuildObexDataPayload(std::span<const std::uint8_t> packet,
                                               std::uint8_t seq);
// Payload of the acknowledgement data frame.
std::vector<std::uint8_t> ObexAckPayload();
// Payload of a line-speed frame ("115200").
std::vector<std::uint8_t> BuildSpeedPayload(std::string_view speed);
// Payload of the interface check.
std::vector<std::uint8_t> InterfaceCheckPayload();

// Reassembles one OBEX answer from the payloads of its data chunks.
class ObexAnswerReceiver {
 public:
  enum class State { kMore, kDone, kFailed };

  // `expected_seq`: the sequence number of the last data frame sent; `capacity`:
  // the room for the stored bytes (sequence, length, packet and CRC).
  ObexAnswerReceiver(std::uint8_t expected_seq, std::size_t capacity)
      : expected_seq_(expected_seq), capacity_(capacity) {}

  State Feed(std::span<const std::uint8_t> chunk);
  // After kDone: the OBEX packet.
  std::span<const std::uint8_t> packet() const {
    return std::span(stored_).subspan(3, expected_);
  }

 private:
  std::uint8_t expected_seq_;
  std::size_t capacity_;
  bool started_ = false;
  std::size_t expected_ = 0;
  std::vector<std::uint8_t> stored_;
};

}  // namespace phonaria
