/*
 * Checks the OBEX layer without a phone: the builders against exact bytes, and the two answer
 * parsers against hand-written packets. Names pass through ObexName() first, which widens or marks
 * them and refuses long ones, and then go into a packet. Most expected packets are written out by
 * hand, so a wrong length field or header order shows directly.
 */
#include "phone/obex_packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phonaria {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ObexPackets, ExactBytes) {
  EXPECT_EQ(BuildObexSetPath(std::nullopt, false),
            (Bytes{0x85, 0x00, 0x08, 0x02, 0x00, 0x01, 0x00, 0x03}));
  // Flags 0x03 combine "go up one level" with "don't create", and there is no Name header at all.
  EXPECT_EQ(BuildObexSetPathParent(), (Bytes{0x85, 0x00, 0x05, 0x03, 0x00}));
  // With creation allowed the flags are 0.
  EXPECT_EQ(BuildObexSetPath(u"pb", true),
            (Bytes{0x85, 0x00, 0x0E, 0x00, 0x00, 0x01, 0x00, 0x09, 0, 'p', 0, 'b', 0, 0}));

  Bytes listing = {0x83, 0x00, 0x1C, 0x42, 0x00, 0x19};
  for (char c : std::string("x-obex/folder-listing")) listing.push_back(static_cast<std::uint8_t>(c));
  listing.push_back(0);
  EXPECT_EQ(BuildObexListingRequest(), listing);

  EXPECT_EQ(BuildObexDelete(*ObexName("a.txt")),
            (Bytes{0x82, 0x00, 0x12, 0x01, 0x00, 0x0F, 0x00, 0x61, 0x00, 0x2E, 0x00, 0x74, 0x00,
                   0x78, 0x00, 0x74, 0x00, 0x00}));

  const Bytes connect = BuildObexConnect();
  ASSERT_EQ(connect.size(), 26u);
  // The packet start takes 7 bytes, with the protocol version and the largest packet accepted. The
  // Target header of 0x13 bytes follows: 3 of its own and a 16-byte identifier, whose first and
  // last bytes are checked below.
  EXPECT_EQ((Bytes(connect.begin(), connect.begin() + 10)),
            (Bytes{0x80, 0x00, 0x1A, 0x10, 0x00, 0x40, 0x06, 0x46, 0x00, 0x13}));
  EXPECT_EQ(connect[10], 0x6B);
  EXPECT_EQ(connect[25], 0x1F);

  EXPECT_EQ(BuildObexDisconnect(), (Bytes{0x81, 0x00, 0x03}));
  EXPECT_EQ(BuildObexBareGet(), (Bytes{0x83, 0x00, 0x03}));
  // The parameter header holds a tag, a length and a value: 0x32, one byte, 2.
  EXPECT_EQ(BuildObexMemoryQuery(2), (Bytes{0x83, 0x00, 0x09, 0x4C, 0x00, 0x06, 0x32, 0x01, 0x02}));
  EXPECT_EQ(BuildObexFormat(), (Bytes{0x82, 0x00, 0x08, 0x4C, 0x00, 0x05, 0x31, 0x00}));
}

TEST(ObexPackets, PutHeadersInOrder) {
  ObexPacket packet(kObexPutFinal);
  // Headers stand in the order of the calls, and the packet length covers them all: 3 + 7 + 5 + 3
  // = 0x12.
  packet.AppendName(*ObexName("a")).AppendLength(0).AppendHeader(kHeaderEndOfBody, {});
  EXPECT_EQ(packet.bytes(), (Bytes{0x82, 0x00, 0x12, 0x01, 0x00, 0x07, 0x00, 'a', 0x00, 0x00,
                                   0xC3, 0, 0, 0, 0, 0x49, 0x00, 0x03}));
}

TEST(ObexName, AsciiWidenedOtherNamesMarkedWithUtf8Bytes) {
  EXPECT_EQ(*ObexName("a.mid"), u"a.mid");
  // 铃声.mid
  const std::u16string expected = {0x1F, 0xE9, 0x93, 0x83, 0xE5, 0xA3, 0xB0, '.', 'm', 'i', 'd'};
  EXPECT_EQ(*ObexName("\xE9\x93\x83\xE5\xA3\xB0.mid"), expected);
  EXPECT_TRUE(ObexName(std::string(259, 'a')).has_value());
  EXPECT_FALSE(ObexName(std::string(260, 'a')).has_value());
  // The limit of 259 counts units after conversion: the marker, two UTF-8 bytes and 257 letters
  // make 260.
  EXPECT_FALSE(ObexName("\xC3\xA9" + std::string(257, 'a')).has_value());
}

TEST(ObexRename, MoveParametersAndOneByteLimits) {
  auto request = BuildObexRename("/a/b", "/c");
  ASSERT_TRUE(request);
  // The parameters take 6 + 10 + 6 bytes, with their header 0x19. Unlike in a Name header, the
  // paths have no closing zero.
  const Bytes expected = {0x82, 0x00, 0x1C, 0x4C, 0x00, 0x19,                 // PUT final, params
                          0x34, 4,    'm',  'o',  'v',  'e',                  // move
                          0x35, 8,    0,    '/',  0,    'a',  0, '/', 0, 'b',  // old
                          0x36, 4,    0,    '/',  0,    'c'};                 // new
  EXPECT_EQ(*request, expected);
  // 127 units fit the one-byte length, 128 do not.
  EXPECT_TRUE(BuildObexRename("/" + std::string(126, 'x'), "/y"));
  EXPECT_FALSE(BuildObexRename("/" + std::string(127, 'x'), "/y"));
  EXPECT_FALSE(BuildObexRename("/y", "/" + std::string(127, 'x')));
}

TEST(ObexGetAnswer, HeaderWalk) {
  struct Case {
    const char* name;
    Bytes answer;
    // False when the length field or a header doesn't fit the bytes; no body is reported then. A
    // body header that claims too much is still accepted and its body cut to the bytes there, as
    // with 'x'.
    bool consistent;
    bool has_body;
    Bytes body;
  } cases[] = {
      {"success with end of body", {0xA0, 0x00, 0x08, 0x49, 0x00, 0x05, 'h', 'i'}, true, true, {'h', 'i'}},
      {"length then body", {0x90, 0x00, 0x0C, 0xC3, 0, 0, 0, 2, 0x48, 0x00, 0x05, 'o', 'k'}, false, false, {}},
      {"length then body fixed", {0x90, 0x00, 0x0D, 0xC3, 0, 0, 0, 2, 0x48, 0x00, 0x05, 'o', 'k'}, true, true, {'o', 'k'}},
      {"bare success", {0xA0, 0x00, 0x03}, true, false, {}},
      {"length field mismatch", {0xA0, 0x00, 0x09, 0x49, 0x00, 0x05, 'h', 'i'}, false, false, {}},
      {"unknown header", {0xA0, 0x00, 0x06, 0x01, 0x00, 0x03}, false, false, {}},
      {"body header longer than answer", {0xA0, 0x00, 0x07, 0x48, 0x00, 0x09, 'x'}, true, true, {'x'}},
      {"truncated length header", {0xA0, 0x00, 0x05, 0xC3, 0x00}, false, false, {}},
  };
  for (const Case& c : cases) {
    auto walk = WalkObexGetAnswer(c.answer);
    // Even an inconsistent answer gives a result. The two bytes at the end give none, being too
    // short for a packet start.
    ASSERT_TRUE(walk) << c.name;
    EXPECT_EQ(walk->consistent, c.consistent) << c.name;
    EXPECT_EQ(walk->has_body, c.has_body) << c.name;
    EXPECT_EQ(Bytes(walk->body.begin(), walk->body.end()), c.body) << c.name;
  }
  EXPECT_FALSE(WalkObexGetAnswer(Bytes{0xA0, 0x00}));
}

// The value is big-endian: 00 10 00 00 is 0x100000. A different tag or a bare success gives no
// value, not zero.
TEST(ObexMemoryAnswer, ValueOnlyWithItsTag) {
  EXPECT_EQ(ParseObexMemoryAnswer(Bytes{0xA0, 0, 12, 0x4C, 0, 9, 0x32, 0x04, 0x00, 0x10, 0x00, 0x00}),
            0x100000);
  EXPECT_FALSE(ParseObexMemoryAnswer(Bytes{0xA0, 0, 12, 0x4C, 0, 9, 0x33, 0x04, 0, 0, 0, 1}));
  EXPECT_FALSE(ParseObexMemoryAnswer(Bytes{0xA0, 0, 3}));
}

}  // namespace
}  // namespace phonaria
