// Name encodings and frame checks of the phone's side.
#include <gtest/gtest.h>

#include "sim/at_engine.h"
#include "sim/bfb_codec.h"
#include "sim/obex_server.h"

namespace {

TEST(SimCodec, ObexNamesInBothForms) {
  // Wire names are big-endian 16-bit units closed by a zero unit. A leading 001F marks the second
  // form, in which each unit carries one UTF-8 byte: 00E9 0093 0083 gives E9 93 83. Without the
  // marker, 94C3 and 58F0 are characters themselves. 0100 after the marker fails because it does
  // not fit in a byte.
  struct C { std::vector<uint8_t> wire; bool ok; std::string name; };
  const C cases[] = {
      {{0x00, 'a', 0x00, '.', 0x00, 't', 0x00, 'x', 0x00, 't', 0, 0}, true, "a.txt"},
      {{0x00, 0x1F, 0x00, 0xE9, 0x00, 0x93, 0x00, 0x83, 0x00, '.', 0x00, 'm', 0, 0}, true, "\xE9\x93\x83.m"},
      {{0x94, 0xC3, 0x58, 0xF0, 0, 0}, true, "\xE9\x93\x83\xE5\xA3\xB0"},  // plain UTF-16
      {{0x00, 0x1F, 0x01, 0x00}, false, ""},                               // marker form needs byte units
      {{0xD8, 0x00, 0x00, 0x41}, false, ""},                               // lone surrogate
  };
  for (const C& c : cases) {
    std::string out;
    EXPECT_EQ(phonesim::ObexServer::DecodeName(c.wire.data(), c.wire.size(), &out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.name);
    }
  }
  EXPECT_EQ(phonesim::ObexServer::ListingName("a.bmp"), "a.bmp");
  // The listing uses the marker form too, but as UTF-8 text: every name byte becomes a code point
  // and is encoded once more, so E9 turns into C3 A9 and 93 into C2 93. Plain ASCII names pass
  // unchanged.
  EXPECT_EQ(phonesim::ObexServer::ListingName("\xE9\x93\x83"), "\x1F\xC3\xA9\xC2\x93\xC2\x83");
}

TEST(SimCodec, ChunkReaderRejectsBadHeaders) {
  phonesim::ChunkReader reader;
  phonesim::Chunk chunk;
  struct C { std::vector<uint8_t> in; phonesim::ChunkReader::Status first; };
  // A header is type, length and their XOR, so 02 01 needs 03 and 04 is refused. The next two have
  // a correct XOR and fail on length alone, 0 and 33 (0x21), one outside each end of 1 to 32. The
  // last is valid but has one of its two payload bytes.
  const C cases[] = {{{0x02, 0x01, 0x03, 0x14}, phonesim::ChunkReader::Status::kChunk},
                     {{0x02, 0x01, 0x04, 0x14}, phonesim::ChunkReader::Status::kBad},
                     {{0x06, 0x00, 0x06}, phonesim::ChunkReader::Status::kBad},
                     {{0x06, 0x21, 0x27}, phonesim::ChunkReader::Status::kBad},
                     {{0x06, 0x02, 0x04, 'A'}, phonesim::ChunkReader::Status::kNeedMore}};
  for (const C& c : cases) {
    std::vector<uint8_t> in = c.in;
    EXPECT_EQ(reader.Next(in, &chunk), c.first);
  }
}

TEST(SimCodec, DataFrameAssemblyChecksTheCrc) {
  std::vector<uint8_t> packet{0x85, 0x00, 0x08, 0x02, 0x00, 0x01, 0x00, 0x03};
  std::vector<uint8_t> payload = phonesim::EncodeDataPayload(0x03, 9, packet);
  // Kind, complement, sequence, length, the packet, and the check bytes 31 9A.
  EXPECT_EQ(payload, (std::vector<uint8_t>{0x03, 0xFC, 0x09, 0x00, 0x08, 0x85, 0x00, 0x08, 0x02, 0x00, 0x01, 0x00,
                                            0x03, 0x31, 0x9A}));
  phonesim::DataFrameAssembler a;
  // Four bytes stop just before the low length byte, so the packet's size is still unknown. The
  // rest brings the total to 15: five leading bytes, eight of packet, two of check.
  EXPECT_EQ(a.Add(std::span(payload).first(4)), phonesim::DataFrameAssembler::Status::kNeedMore);
  EXPECT_EQ(a.Add(std::span(payload).subspan(4)), phonesim::DataFrameAssembler::Status::kPacket);
  EXPECT_EQ(a.sequence(), 9);
  EXPECT_EQ(a.packet(), packet);
  // Index 6 lies inside the packet, so kind, complement and frame length still agree and only the
  // check bytes can expose the change.
  payload[6] ^= 1;
  EXPECT_EQ(a.Add(payload), phonesim::DataFrameAssembler::Status::kBad);
}

TEST(SimCodec, Ucs2HexRoundTrip) {
  EXPECT_EQ(phonesim::Utf8ToUcs2Hex("\xE5\xBC\xA0\xE4\xB8\x89"), "5F204E09");
  std::string back;
  EXPECT_TRUE(phonesim::Ucs2HexToUtf8("5f204e09", &back));
  EXPECT_EQ(back, "\xE5\xBC\xA0\xE4\xB8\x89");
  // Three digits do not make a whole 16-bit unit, and D800 is a surrogate without its partner.
  EXPECT_FALSE(phonesim::Ucs2HexToUtf8("5F2", &back));
  EXPECT_FALSE(phonesim::Ucs2HexToUtf8("D800", &back));
}

}  // namespace
