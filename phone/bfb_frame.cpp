/*
 * Builds and checks the two layers that carry data to the phone in BFB mode. The outer layer cuts
 * a payload into short chunks, each with a type, a length and their XOR as check byte. The inner
 * one wraps an OBEX packet with kind, sequence number, length and a CRC over all but the kind
 * bytes. On the way back, BfbChannel strips the chunk headers and feeds the payloads to an
 * ObexAnswerReceiver, a fresh one for each attempt, until it reports done or failed.
 */
#include "phone/bfb_frame.h"

#include <algorithm>

#include "phone/obex_packet.h"

namespace phonaria {

std::uint16_t PppFcsUpdate(std::uint16_t fcs, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    fcs ^= b;
    // Bits are taken lowest first, so the register shifts right and 0x8408 is the bit-reversed
    // form of the polynomial 0x1021.
    for (int i = 0; i < 8; ++i) fcs = (fcs & 1) ? static_cast<std::uint16_t>((fcs >> 1) ^ 0x8408)
                                                : static_cast<std::uint16_t>(fcs >> 1);
  }
  return fcs;
}

std::uint16_t PppFcs(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint16_t>(~PppFcsUpdate(0xFFFF, bytes));
}

std::vector<std::uint8_t> BuildBfbChunks(std::uint8_t type, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> wire;
  wire.reserve(payload.size() + 3 * ((payload.size() + kBfbChunkMax - 1) / kBfbChunkMax));
  // An empty payload produces no chunk at all, in keeping with the header check, which refuses
  // length 0.
  for (std::size_t pos = 0; pos < payload.size(); pos += kBfbChunkMax) {
    auto len = static_cast<std::uint8_t>(std::min(kBfbChunkMax, payload.size() - pos));
    wire.push_back(type);
    wire.push_back(len);
    wire.push_back(static_cast<std::uint8_t>(type ^ len));
    wire.insert(wire.end(), payload.begin() + static_cast<std::ptrdiff_t>(pos),
                payload.begin() + static_cast<std::ptrdiff_t>(pos + len));
  }
  return wire;
}

bool BfbChunkHeaderValid(std::uint8_t type, std::uint8_t length, std::uint8_t check) {
  return (type ^ length) == check && length >= 1 && length <= kBfbChunkMax;
}

std::vector<std::uint8_t> BuildObexDataPayload(std::span<const std::uint8_t> packet,
                                               std::uint8_t seq) {
  const std::uint8_t kind =
      (!packet.empty() && packet[0] == kObexConnect) ? kBfbKindConnect : kBfbKindPacket;
  std::vector<std::uint8_t> payload;
  payload.reserve(packet.size() + 7);
  payload.push_back(kind);
  payload.push_back(static_cast<std::uint8_t>(kind ^ 0xFF));
  payload.push_back(seq);
  payload.push_back(static_cast<std::uint8_t>(packet.size() >> 8));
  payload.push_back(static_cast<std::uint8_t>(packet.size()));
  payload.insert(payload.end(), packet.begin(), packet.end());
  // The CRC starts at the sequence number, leaving out the two kind bytes. It goes out low byte
  // first, although the length is high byte first; the receiver's residue test depends on that
  // order.
  std::uint16_t crc = PppFcs(std::span(payload).subspan(2));
  payload.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  payload.push_back(static_cast<std::uint8_t>(crc >> 8));
  return payload;
}

std::vector<std::uint8_t> ObexAckPayload() {
  return {kBfbKindAck, static_cast<std::uint8_t>(kBfbKindAck ^ 0xFF)};
}

std::vector<std::uint8_t> BuildSpeedPayload(std::string_view speed) {
  std::vector<std::uint8_t> payload;
  payload.reserve(speed.size() + 4);
  payload.push_back(kBfbSpeedRequest);
  for (char c : speed) payload.push_back(static_cast<std::uint8_t>(c));
  payload.insert(payload.end(), std::begin(kBfbSpeedTrailer), std::end(kBfbSpeedTrailer));
  return payload;
}

std::vector<std::uint8_t> InterfaceCheckPayload() { return {kBfbInterfaceCheck}; }

ObexAnswerReceiver::State ObexAnswerReceiver::Feed(std::span<const std::uint8_t> chunk) {
  if (!started_) {
    if (!chunk.empty() && (chunk[0] == kBfbKindAck || chunk[0] == kBfbKindConnect))
      return State::kMore;  // skipped
    if (chunk.size() < 7 || chunk[0] != kBfbKindPacket || chunk[1] != (kBfbKindPacket ^ 0xFF) ||
        chunk[2] != expected_seq_)
      return State::kFailed;
    started_ = true;
    expected_ = (static_cast<std::size_t>(chunk[3]) << 8) | chunk[4];
    // Dropping the two kind bytes leaves in stored_ exactly what the CRC covers. Later chunks
    // continue the packet and are appended whole.
    chunk = chunk.subspan(2);
  }
  if (chunk.size() > capacity_ - std::min(capacity_, stored_.size())) return State::kFailed;
  stored_.insert(stored_.end(), chunk.begin(), chunk.end());
  // The 5 stands for sequence number, two length bytes and two CRC bytes: a 3-byte packet is
  // complete at 8 stored bytes.
  if (stored_.size() < expected_ + 5) return State::kMore;
  // Running the CRC over the data and its own CRC bytes ends in a fixed value when nothing was
  // damaged, so the sent CRC need not be picked out.
  if (PppFcsUpdate(0xFFFF, stored_) != kPppGoodResidue) return State::kFailed;
  return State::kDone;
}

}  // namespace phonaria
