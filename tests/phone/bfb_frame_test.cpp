/*
 * Covers the framing that carries AT text and OBEX packets over the serial line. A packet is first
 * wrapped in a payload with kind, sequence, length and a 16-bit check, then the payload is cut
 * into chunks of at most 32 bytes, each with its own three-byte header. ObexAnswerReceiver goes
 * the other way: it is fed chunk payloads one at a time until it reports done or failed. Expected
 * bytes are written out by hand, so a change in the wire format shows up here.
 */
#include "phone/bfb_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phonaria {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(PppFcs, MatchesTheStandardCheckValueAndResidue) {
  Bytes data = Of("123456789");
  EXPECT_EQ(PppFcs(data), 0x906E);
  std::uint16_t fcs = PppFcs(data);
  data.push_back(static_cast<std::uint8_t>(fcs & 0xFF));
  data.push_back(static_cast<std::uint8_t>(fcs >> 8));
  // Running the update from 0xFFFF over the data and its appended check, low byte first (6E, 90),
  // ends at the same constant for any intact data. A receiver can compare with that residue
  // instead of cutting the check off first.
  EXPECT_EQ(PppFcsUpdate(0xFFFF, data), 0xF0B8);
  EXPECT_EQ(kPppGoodResidue, 0xF0B8);
}

TEST(BfbChunks, SplitsIntoChunksOfAtMost32WithCheckBytes) {
  const Bytes packet(26, 0x55);
  // 26 packet bytes, five bytes in front and two check bytes make 33, one more than a chunk holds,
  // so a second chunk carries a single byte.
  const Bytes payload = BuildObexDataPayload(packet, 1);
  ASSERT_EQ(payload.size(), 33u);
  const Bytes wire = BuildBfbChunks(kBfbData, payload);
  ASSERT_EQ(wire.size(), 3u + 32u + 3u + 1u);
  EXPECT_EQ(wire[0], 0x16);
  EXPECT_EQ(wire[1], 0x20);
  // The third header byte is type XOR length: 0x16 ^ 0x20 = 0x36, and 0x16 ^ 0x01 = 0x17 for the
  // second chunk.
  EXPECT_EQ(wire[2], 0x36);
  EXPECT_EQ(wire[35], 0x16);
  EXPECT_EQ(wire[36], 0x01);
  EXPECT_EQ(wire[37], 0x17);
  EXPECT_EQ(wire[38], payload[32]);
}

TEST(BfbChunks, ExactMultipleOf32HasNoEmptyTail) {
  const Bytes payload(64, 1);
  EXPECT_EQ(BuildBfbChunks(kBfbAt, payload).size(), 2u * 35u);
}

// A matching check is not enough. Lengths 0x00 and 0x21 are refused although their XOR is right,
// because a chunk holds 1 to 32 bytes.
TEST(BfbChunks, HeaderValidity) {
  struct Case {
    std::uint8_t type, length, check;
    bool valid;
  } cases[] = {
      {0x16, 0x20, 0x36, true}, {0x06, 0x01, 0x07, true}, {0x16, 0x20, 0x37, false},
      {0x16, 0x00, 0x16, false}, {0x16, 0x21, 0x37, false}, {0x02, 0x02, 0x00, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BfbChunkHeaderValid(c.type, c.length, c.check), c.valid)
        << int(c.type) << " " << int(c.length) << " " << int(c.check);
}

TEST(BfbPayloads, KindSequenceLengthAndCrc) {
  // Kind 2 and its complement, sequence, length, the packet, then the check of everything
  // from the sequence on, low byte first.
  const Bytes connect = {0x80, 0x00, 0x03};
  Bytes p = BuildObexDataPayload(connect, 0);
  EXPECT_EQ(p, (Bytes{0x02, 0xFD, 0x00, 0x00, 0x03, 0x80, 0x00, 0x03, 0x35, 0xEC}));

  const Bytes get(300, 0x83);
  p = BuildObexDataPayload(get, 7);
  EXPECT_EQ(p[0], 0x03);
  EXPECT_EQ(p[1], 0xFC);
  EXPECT_EQ(p[2], 7);
  // The length goes high byte first, 300 = 0x012C, unlike the check at the end, which goes low
  // byte first.
  EXPECT_EQ(p[3], 0x01);
  EXPECT_EQ(p[4], 0x2C);
  EXPECT_EQ(p.size(), 307u);

  EXPECT_EQ(BuildSpeedPayload("115200"),
            (Bytes{0xC0, '1', '1', '5', '2', '0', '0', 0x0D, 0xD2, 0x2B}));
  EXPECT_EQ(BuildBfbChunks(kBfbInterface, InterfaceCheckPayload()), (Bytes{0x02, 0x01, 0x03, 0x14}));
  EXPECT_EQ(ObexAckPayload(), (Bytes{0x01, 0xFE}));
}

// Splits a data payload as the phone would into chunk payloads of `size` bytes.
std::vector<Bytes> Chunked(const Bytes& payload, std::size_t size) {
  std::vector<Bytes> chunks;
  // The last chunk takes whatever is left: 15 bytes in steps of 7 give 7, 7 and 1.
  for (std::size_t i = 0; i < payload.size(); i += size)
    chunks.emplace_back(payload.begin() + i, payload.begin() + std::min(payload.size(), i + size));
  return chunks;
}

TEST(ObexAnswerReceiver, AssemblesSkipsAcknowledgementsAndChecks) {
  Bytes packet = {0xA0, 0x00, 0x08, 0x48, 0x00, 0x05, 'h', 'i'};
  const Bytes good = BuildObexDataPayload(packet, 5);
  Bytes bad_crc = good;
  bad_crc.back() ^= 0x01;
  // The payload is of kind 3, whose complement is 0xFC, so 0xFD breaks the pair while the rest
  // stays intact.
  Bytes bad_kind_complement = good;
  bad_kind_complement[1] = 0xFD;

  // Two-byte payloads of kind 1 or 2 ahead of the data are stepped over. A kind 3 payload that
  // starts with only four bytes fails at once instead of waiting for more.
  struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    std::uint8_t expected_seq;
    ObexAnswerReceiver::State final_state;
  } cases[] = {
      {"one chunk", {good}, 5, ObexAnswerReceiver::State::kDone},
      {"kind 1 then data", {{0x01, 0xFE}, good}, 5, ObexAnswerReceiver::State::kDone},
      {"kind 2 then data", {{0x02, 0xFD}, good}, 5, ObexAnswerReceiver::State::kDone},
      {"three-byte chunks", Chunked(good, 7), 5, ObexAnswerReceiver::State::kDone},
      {"wrong sequence", {good}, 6, ObexAnswerReceiver::State::kFailed},
      {"bad crc", {bad_crc}, 5, ObexAnswerReceiver::State::kFailed},
      {"bad complement", {bad_kind_complement}, 5, ObexAnswerReceiver::State::kFailed},
      {"too short", {{0x03, 0xFC, 0x05, 0x00}}, 5, ObexAnswerReceiver::State::kFailed},
  };
  for (const Case& c : cases) {
    ObexAnswerReceiver receiver(c.expected_seq, 51199);
    auto state = ObexAnswerReceiver::State::kMore;
    for (const Bytes& chunk : c.chunks) {
      state = receiver.Feed(chunk);
      // Done and failed are final; the receiver is not fed again after either.
      if (state != ObexAnswerReceiver::State::kMore) break;
    }
    EXPECT_EQ(state, c.final_state) << c.name;
    if (state == ObexAnswerReceiver::State::kDone) {
      auto got = receiver.packet();
      EXPECT_EQ(Bytes(got.begin(), got.end()), packet) << c.name;
    }
  }
}

TEST(ObexAnswerReceiver, FailsWhenTheAnswerDoesNotFit) {
  const Bytes packet(1000, 0x11);
  const Bytes payload = BuildObexDataPayload(packet, 0);
  // The limit of 500 is below the 1000-byte packet, so the receiver must fail rather than hand out
  // a shortened packet.
  ObexAnswerReceiver receiver(0, 500);
  auto state = ObexAnswerReceiver::State::kMore;
  for (const Bytes& chunk : Chunked(payload, 32)) {
    state = receiver.Feed(chunk);
    if (state != ObexAnswerReceiver::State::kMore) break;
  }
  EXPECT_EQ(state, ObexAnswerReceiver::State::kFailed);
}

}  // namespace
}  // namespace phonaria
