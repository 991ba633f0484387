// Every fault kind, shown from the host's side of the line.
#include <gtest/gtest.h>

#include "sim/faults.h"
#include "tests/sim/sim_harness.h"

namespace simtest {
namespace {

using Clock = std::chrono::steady_clock;

TEST(SimFault, ParsesTheDocumentedForms) {
  struct C { const char* fault_text; bool ok; };
  const C cases[] = {{"delay:500", true}, {"delay", false},      {"silence:3", true},  {"silence:0", false},
                     {"bad-check:1", true}, {"bad-crc:2", true}, {"garbage:16", true}, {"garbage:x", false},
                     {"drop:100", true},  {"error:+CPBR", true}, {"error:", false},    {"unplug", false}};
  for (const C& c : cases) {
    phonesim::Fault f;
    EXPECT_EQ(phonesim::ParseFault(c.fault_text, &f), c.ok) << c.fault_text;
  }
}

TEST(SimFault, DelayHoldsTheReply) {
  Running r = Start("test-small", "S55", {"delay:400"});
  ASSERT_TRUE(r.phone && r.host->ok());
  auto t0 = Clock::now();
  r.host->Send("AT\r");
  EXPECT_NE(Text(r.host->ReadUntil("OK\r\n")).find("OK"), std::string::npos);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(380));
}

TEST(SimFault, SilenceFromTheNthCommandOn) {
  Running r = Start("test-small", "S55", {"silence:2"});
  ASSERT_TRUE(r.phone && r.host->ok());
  r.host->Send("ATE0\r");
  EXPECT_NE(Text(r.host->ReadUntil("OK\r\n")).find("OK"), std::string::npos);
  r.host->Send("AT\r");
  EXPECT_TRUE(r.host->ReadFor(500).empty());
  r.host->Send("AT\r");
  EXPECT_TRUE(r.host->ReadFor(300).empty());
  r.phone->ClearFaults();
  r.host->Send("AT\r");
  EXPECT_EQ(Text(r.host->ReadUntil("OK\r\n")), "\r\nOK\r\n");
}

TEST(SimFault, ErrorForANamedCommandInBothModes) {
  Running r = Start("test-small", "S55", {"error:+CGMI"});
  ASSERT_TRUE(r.phone && r.host->ok());
  r.host->Send("AT+CGMI\r");
  EXPECT_EQ(Text(r.host->ReadUntil("ERROR\r\n")), "AT+CGMI\r\r\nERROR\r\n");
  r.host->Send("AT+CGMM\r");
  EXPECT_NE(Text(r.host->ReadUntil("OK\r\n")).find("S55"), std::string::npos);
  ASSERT_TRUE(EnterBfb(*r.host));
  r.host->Send(Chunks(0x06, Bytes{'A', 'T', '+', 'C', 'G', 'M', 'I', '\r'}));
  EXPECT_EQ(r.host->ReadCount(12), (Bytes{0x06, 0x09, 0x0F, '\r', '\n', 'E', 'R', 'R', 'O', 'R', '\r', '\n'}));
}

TEST(SimFault, GarbageBeforeTheNextReplyOnce) {
  Running r = Start("test-small", "S55", {"garbage:6"});
  ASSERT_TRUE(r.phone && r.host->ok());
  r.host->Send("ATE0\r");
  Bytes first = r.host->ReadUntil("OK\r\n");
  // The echo, then the garbage, then the result.
  Bytes want = Cat(Bytes{'A', 'T', 'E', '0', '\r', 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5}, Bytes{'\r', '\n', 'O', 'K', '\r', '\n'});
  EXPECT_EQ(first, want);
  r.host->Send("AT\r");
  EXPECT_EQ(Text(r.host->ReadUntil("OK\r\n")), "\r\nOK\r\n");
}

TEST(SimFault, BadCheckByteThenTheAnswerIsRepeated) {
  Running r = Start();
  ASSERT_TRUE(r.phone && r.host->ok());
  ASSERT_TRUE(EnterBfb(*r.host));
  ASSERT_TRUE(r.phone->AddFault("bad-check:1"));
  r.host->Send(DataFrame(0x03, 1, Hex("8500080200010003")));
  Bytes head = r.host->ReadCount(3);
  ASSERT_EQ(head.size(), 3u);
  EXPECT_EQ(head[0], 0x16);
  EXPECT_NE(head[0] ^ head[1], head[2]);
  r.host->ReadCount(head[1], 1000);
  // Not acknowledged: the phone repeats its answer intact.
  // Success for sequence 1, with its check bytes.
  EXPECT_EQ(ReadDataFrame(*r.host, 3000), Hex("03FC010003A00003" "25EB"));
}

TEST(SimFault, BadCrcThenTheAnswerIsRepeated) {
  Running r = Start();
  ASSERT_TRUE(r.phone && r.host->ok());
  ASSERT_TRUE(EnterBfb(*r.host));
  ASSERT_TRUE(r.phone->AddFault("bad-crc:1"));
  r.host->Send(DataFrame(0x03, 1, Hex("8500080200010003")));
  Bytes bad = ReadDataFrame(*r.host, 3000);
  ASSERT_EQ(bad.size(), 10u);
  EXPECT_EQ(Bytes(bad.begin(), bad.begin() + 8), Hex("03FC010003A00003"));
  EXPECT_NE(Bytes(bad.begin() + 8, bad.end()), Hex("25EB")) << "the check bytes are wrong";
  EXPECT_FALSE(CheckBytesGood(bad));
  EXPECT_EQ(ReadDataFrame(*r.host, 3000), Hex("03FC010003A00003" "25EB"));
  r.host->Send(Ack());
  EXPECT_TRUE(r.host->ReadFor(1000).empty());  // acknowledged: no further repeat
}

// Some clients send the tail of a request again in further frames before they read the answer:
// while the host is still sending, its unacknowledged answer is not repeated, so no stale copies
// wait in front of the answers to its next requests.
TEST(SimFault, AnAnswerIsRepeatedOnlyOnceTheHostFallsQuiet) {
  Running r = Start();
  ASSERT_TRUE(r.phone && r.host->ok());
  ASSERT_TRUE(EnterBfb(*r.host));
  const Bytes setpath = Hex("8500080200010003");
  r.host->Send(DataFrame(0x03, 1, setpath));
  Bytes heard;
  // Tail frames every 200 ms for 1.6 s, well past the 600 ms pause.
  for (uint8_t seq = 2; seq < 10; ++seq) {
    r.host->Send(DataFrame(0x03, seq, Bytes(setpath.begin() + 3, setpath.end())));
    Bytes part = r.host->ReadFor(200);
    heard.insert(heard.end(), part.begin(), part.end());
  }
  const Bytes answer = Chunks(0x16, Hex("03FC010003A00003" "25EB"));
  EXPECT_EQ(heard, answer) << "one answer while the host sends";
  // Quiet now: the answer comes again, and once acknowledged no more.
  EXPECT_EQ(ReadDataFrame(*r.host, 2000), Hex("03FC010003A00003" "25EB"));
  r.host->Send(Ack());
  EXPECT_TRUE(r.host->ReadFor(1000).empty());
}

TEST(SimFault, DropCutsTheTransferAndLeavesAtMode) {
  Running r = Start();
  ASSERT_TRUE(r.phone && r.host->ok());
  ASSERT_TRUE(EnterBfb(*r.host));
  ASSERT_TRUE(r.phone->AddFault("drop:40"));
  Bytes listing = Cat(Hex("83001C420019"), Bytes{'x', '-', 'o', 'b', 'e', 'x', '/', 'f', 'o', 'l', 'd', 'e', 'r',
                                                '-', 'l', 'i', 's', 't', 'i', 'n', 'g', 0});
  Bytes frame = DataFrame(0x03, 1, listing);  // 31 payload bytes in; the answer passes the limit
  r.host->Send(frame);
  Bytes got = r.host->ReadFor(800);
  EXPECT_LE(got.size(), 12u);
  r.host->ReadFor(800);  // the link stays dead for a second
  r.host->Send("AT\r");
  EXPECT_EQ(Text(r.host->ReadUntil("OK\r\n")), "AT\r\r\nOK\r\n");
}

}  // namespace
}  // namespace simtest
