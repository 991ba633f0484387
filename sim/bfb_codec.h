// The phone's side of the BFB serial framing: chunk encoding, chunk parsing and OBEX data frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace phonesim {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kFrameSpeed = 0x01;
inline constexpr uint8_t kFrameInterface = 0x02;
inline constexpr uint8_t kFrameAt = 0x06;
inline constexpr uint8_t kFrameData = 0x16;
inline constexpr size_t kMaxChunkPayload = 32;

// Data frame kinds (first payload byte of a 0x16 frame).
inline constexpr uint8_t kDataAck = 0x01;
inline constexpr uint8_t kDataFirst = 0x02;
inline constexpr uint8_t kDataNext = 0x03;

// 16-bit frame check sequence of PPP (reflected 0x8408, initial 0xFFFF, not yet complemented).
uint16_t PppFcs(std::span<const uint8_t> data, uint16_t fcs = 0xFFFF);
inline constexpr uint16_t kPppGoodResidue = 0xF0B8;

// A frame cut into chunks of at most 32 payload bytes: type, length, type^length, payload.
Bytes EncodeChunks(uint8_t type, std::span<const uint8_t> payload);

// Payload of a data frame carrying one OBEX packet: kind, ~kind, sequence, length, packet, CRC (low first).
Bytes EncodeDataPayload(uint8_t kind, uint8_t sequence, std::span<const uint8_t> packet);

struct Chunk {
  uint8_t type = 0;
  Bytes payload;
};

// Incremental chunk parser for bytes arriving from the host.
class ChunkReader {
 public:
  enum class Status { kNeedMore, kChunk, kBad };
  // Consumes bytes from the front of `in` (the consumed ones are erased).
  Status Next(Bytes& in, Chunk* out);
};

// Collects the chunks of one data frame (type 0x16) until its declared length is complete.
class DataFrameAssembler {
 public:
  enum class Status { kNeedMore, kAck, kPacket, kBad };
  Status Add(std::span<const uint8_t> chunk_payload);
  uint8_t kind() const { return kind_; }
  uint8_t sequence() const { return sequence_; }
  const Bytes& packet() const { return packet_; }
  void Reset();

 private:
  Bytes buffer_;
  uint8_t kind_ = 0;
  uint8_t sequence_ = 0;
  Bytes packet_;
};

}  // namespace phonesim
