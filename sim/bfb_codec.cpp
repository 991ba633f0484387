/*
 * Turns packets into the bytes of the serial link and back. Outgoing, EncodeDataPayload wraps a
 * packet and EncodeChunks cuts the result into chunks; incoming, ChunkReader::Next peels chunks
 * off the input and DataFrameAssembler::Add joins their payloads until a packet is whole. Both
 * directions rely on PppFcs for the CRC.
 */
#include "sim/bfb_codec.h"

#include <algorithm>

namespace phonesim {

uint16_t PppFcs(std::span<const uint8_t> data, uint16_t fcs) {
  for (uint8_t byte : data) {
    fcs ^= byte;
    for (int bit = 0; bit < 8; ++bit) fcs = (fcs & 1) ? static_cast<uint16_t>((fcs >> 1) ^ 0x8408) : static_cast<uint16_t>(fcs >> 1);
  }
  return fcs;
}

Bytes EncodeChunks(uint8_t type, std::span<const uint8_t> payload) {
  Bytes out;
  size_t pos = 0;
  // A do loop, so an empty payload still yields one chunk. 70 bytes of type 0x16 become payloads
  // of 32, 32 and 6, the last one headed 16 06 10.
  do {
    size_t n = std::min(kMaxChunkPayload, payload.size() - pos);
    out.push_back(type);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(type ^ n));
    out.insert(out.end(), payload.begin() + pos, payload.begin() + pos + n);
    pos += n;
  } while (pos < payload.size());
  return out;
}

Bytes EncodeDataPayload(uint8_t kind, uint8_t sequence, std::span<const uint8_t> packet) {
  Bytes out{kind, static_cast<uint8_t>(kind ^ 0xFF), sequence, static_cast<uint8_t>(packet.size() >> 8),
            static_cast<uint8_t>(packet.size() & 0xFF)};
  out.insert(out.end(), packet.begin(), packet.end());
  // The sum starts at the sequence byte; kind and its complement already check each other.
  uint16_t crc = static_cast<uint16_t>(~PppFcs(std::span<const uint8_t>(out).subspan(2)));
  out.push_back(static_cast<uint8_t>(crc & 0xFF));
  out.push_back(static_cast<uint8_t>(crc >> 8));
  return out;
}

ChunkReader::Status ChunkReader::Next(Bytes& in, Chunk* out) {
  if (in.size() < 3) return Status::kNeedMore;
  uint8_t type = in[0], length = in[1], check = in[2];
  // Tested before waiting for the payload, so that a false length cannot hold up the parser.
  if (static_cast<uint8_t>(type ^ length) != check || length == 0 || length > kMaxChunkPayload) {
    in.erase(in.begin());  // resynchronise one byte further on
    return Status::kBad;
  }
  if (in.size() < 3u + length) return Status::kNeedMore;
  out->type = type;
  out->payload.assign(in.begin() + 3, in.begin() + 3 + length);
  in.erase(in.begin(), in.begin() + 3 + length);
  return Status::kChunk;
}

void DataFrameAssembler::Reset() {
  buffer_.clear();
  packet_.clear();
}

DataFrameAssembler::Status DataFrameAssembler::Add(std::span<const uint8_t> chunk_payload) {
  buffer_.insert(buffer_.end(), chunk_payload.begin(), chunk_payload.end());
  if (buffer_.size() < 2) return Status::kNeedMore;
  uint8_t kind = buffer_[0];
  if (static_cast<uint8_t>(kind ^ 0xFF) != buffer_[1]) {
    Reset();
    return Status::kBad;
  }
  if (kind == kDataAck) {
    kind_ = kind;
    Reset();
    return Status::kAck;
  }
  if (kind != kDataFirst && kind != kDataNext) {
    Reset();
    return Status::kBad;
  }
  if (buffer_.size() < 5) return Status::kNeedMore;
  size_t n = (size_t{buffer_[3]} << 8) | buffer_[4];
  if (buffer_.size() < n + 7) return Status::kNeedMore;
  // With n = 300 the frame has 307 bytes and the sum runs over 305: sequence, length, packet and
  // the CRC itself, which leaves the fixed residue when intact.
  bool good = buffer_.size() == n + 7 &&
              PppFcs(std::span<const uint8_t>(buffer_).subspan(2, n + 5)) == kPppGoodResidue;
  if (!good) {
    Reset();
    return Status::kBad;
  }
  kind_ = kind;
  sequence_ = buffer_[2];
  packet_.assign(buffer_.begin() + 5, buffer_.begin() + 5 + n);
  // packet_ is left alone here, so packet() stays readable until a later Add or Reset changes it.
  buffer_.clear();
  return Status::kPacket;
}

}  // namespace phonesim
