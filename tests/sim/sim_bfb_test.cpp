// BFB framing and OBEX on the phone's side, with the exact frames a host sends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/sim/sim_harness.h"

namespace simtest {
namespace {

Bytes NameHeader(const std::u16string& name) {
  Bytes h{0x01, 0, 0};
  for (char16_t c : name) {
    h.push_back(static_cast<uint8_t>(c >> 8));
    h.push_back(static_cast<uint8_t>(c & 0xFF));
  }
  if (!name.empty()) h.insert(h.end(), {0, 0});
  h[1] = static_cast<uint8_t>(h.size() >> 8);
  h[2] = static_cast<uint8_t>(h.size() & 0xFF);
  return h;
}

Bytes Packet(uint8_t op, const Bytes& prefix, const Bytes& headers) {
  Bytes p{op, 0, 0};
  p.insert(p.end(), prefix.begin(), prefix.end());
  p.insert(p.end(), headers.begin(), headers.end());
  p[1] = static_cast<uint8_t>(p.size() >> 8);
  p[2] = static_cast<uint8_t>(p.size() & 0xFF);
  return p;
}

Bytes SetPath(const std::u16string& name, bool root) {
  return Packet(0x85, {0x02, 0x00}, root ? Bytes{0x01, 0x00, 0x03} : NameHeader(name));
}

// The body of a GET, gathered across its continue answers (0x90) up to the last (0xA0); what
// came so far when an answer is missing or neither. `answers` counts the answers.
template <typename ExchangeFn>
Bytes GetBody(ExchangeFn& ex, const Bytes& request, int* answers = nullptr) {
  Bytes got;
  Bytes answer = ex(request);
  while (answer.size() >= 3) {
    if (answers) ++*answers;
    size_t pos = 3;
    while (pos + 3 <= answer.size()) {
      uint8_t id = answer[pos];
      size_t len = (id & 0xC0) == 0xC0 ? 5 : (size_t{answer[pos + 1]} << 8) | answer[pos + 2];
      if (len < 3 || pos + len > answer.size()) break;
      if (id == 0x48 || id == 0x49) got.insert(got.end(), answer.begin() + static_cast<long>(pos + 3), answer.begin() + static_cast<long>(pos + len));
      pos += len;
    }
    if (answer[0] != 0x90) break;
    answer = ex(Hex("830003"));
  }
  return got;
}

const Bytes kListing = Cat(Hex("83001C420019"), Bytes{'x', '-', 'o', 'b', 'e', 'x', '/', 'f', 'o', 'l', 'd', 'e', 'r',
                                                     '-', 'l', 'i', 's', 't', 'i', 'n', 'g', 0});

TEST(SimBfb, ModeSwitchFramesAreAnsweredByteForByte) {
  std::string transcript = testing::TempDir() + "/sim_bfb_transcript.txt";
  Running r = Start("test-small", "S55", {}, transcript);
  ASSERT_TRUE(r.phone && r.host->ok());
  Host& h = *r.host;
  h.Send("at^sbfb=1\r");
  EXPECT_EQ(Text(h.ReadUntil("OK\r\n")), "at^sbfb=1\r\r\nOK\r\n");
  h.Send(Bytes{0x02, 0x01, 0x03, 0x14});
  EXPECT_EQ(h.ReadCount(5), (Bytes{0x02, 0x02, 0x00, 0x14, 0xAA}));
  Bytes speed{0xC0, '1', '1', '5', '2', '0', '0', 0x0D, 0xD2, 0x2B};
  h.Send(Chunks(0x01, speed));
  Bytes echo = speed;
  echo[0] = 0xCC;
  Bytes expected{0x01, 0x0A, 0x0B};
  expected.insert(expected.end(), echo.begin(), echo.end());
  EXPECT_EQ(h.ReadCount(13), expected);

  // The 26-byte CONNECT travels as a 33-byte payload in chunks of 32 and 1 bytes.
  Bytes connect = Hex("80001A10004006460013" "6B01CB31410611D49A770050DA3F471F");
  Bytes frame = DataFrame(0x02, 0, connect);
  ASSERT_EQ(frame, Hex("16203602FD00001A" "80001A10004006460013" "6B01CB31410611D49A770050DA3F471F" "21" "160117" "E3"));
  h.Send(frame);
  Bytes answer = ReadDataFrame(h, 5000);
  ASSERT_GE(answer.size(), 8u);
  EXPECT_EQ(answer[0], 0x03);
  EXPECT_EQ(answer[1], 0xFC);
  EXPECT_EQ(answer[2], 0x00);  // the host's sequence number comes back
  EXPECT_TRUE(CheckBytesGood(answer));
  EXPECT_EQ(answer[5], 0xA0);
  h.Send(Ack());

  // Root SETPATH is the 8 bytes 85 00 08 02 00 01 00 03.
  ASSERT_EQ(SetPath(u"", true), Hex("8500080200010003"));
  EXPECT_EQ(Exchange(h, 1, SetPath(u"", true)), Hex("A00003"));
  EXPECT_EQ(Exchange(h, 2, SetPath(u"Ringing tone", false)), Hex("A00003"));
  Bytes listing = Exchange(h, 3, kListing);
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing[0], 0xA0);
  // 铃声.mid: 0x1F, then every UTF-8 byte re-encoded as a Latin-1 character.
  std::string name = "\x1F\xC3\xA9\xC2\x93\xC2\x83\xC3\xA5\xC2\xA3\xC2\xB0.mid";
  EXPECT_NE(Text(listing).find("<file name=\"" + name + "\" size=\""), std::string::npos);

  h.Send(Chunks(0x06, Bytes{'a', 't', '^', 's', 'b', 'f', 'b', '=', '0', '\r'}));
  EXPECT_EQ(h.ReadCount(9), (Bytes{0x06, 0x06, 0x00, '\r', '\n', 'O', 'K', '\r', '\n'}));
  h.Send("AT\r");
  EXPECT_EQ(Text(h.ReadUntil("OK\r\n")), "AT\r\r\nOK\r\n");

  r.phone.reset();
  std::ifstream in(transcript);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_NE(all.str().find("< 02 01 03 14"), std::string::npos);
  EXPECT_NE(all.str().find("> 02 02 00 14 AA"), std::string::npos);
  EXPECT_NE(all.str().find("< 16 20 36 02 FD 00 00 1A 80 00 1A"), std::string::npos);
  EXPECT_NE(all.str().find("16 0F 19 03 FC 01 00 08 85 00 08 02 00 01 00 03"), std::string::npos);
  EXPECT_NE(all.str().find("> 06 06 00 0D 0A 4F 4B 0D 0A"), std::string::npos);
  // The listing request and the start of its answer (sequence 3, code 0xA0).
  EXPECT_NE(all.str().find("03 FC 03 00 1C 83 00 1C 42 00 19 78 2D 6F 62 65 78"), std::string::npos);
  EXPECT_NE(all.str().find("> 16 20 36 03 FC 03"), std::string::npos);
}

TEST(SimBfb, FileOperations) {
  Running r = Start();
  ASSERT_TRUE(r.phone && r.host->ok());
  Host& h = *r.host;
  ASSERT_TRUE(EnterBfb(h));
  uint8_t seq = 1;
  auto ex = [&](const Bytes& p) { return Exchange(h, seq++, p); };
  EXPECT_EQ(ex(SetPath(u"", true)), Hex("A00003"));
  // The hidden data folder is reachable but not listed.
  EXPECT_EQ(Text(ex(kListing)).find("telecom"), std::string::npos);
  EXPECT_EQ(ex(SetPath(u"telecom", false)), Hex("A00003"));
  EXPECT_EQ(ex(SetPath(u"nothere", false)), Hex("C40003"));
  EXPECT_EQ(ex(SetPath(u"", true)), Hex("A00003"));
  // SETPATH with flags 0x00 creates the folder.
  EXPECT_EQ(ex(Packet(0x85, {0x00, 0x00}, NameHeader(u"New"))), Hex("A00003"));
  EXPECT_EQ(ex(Packet(0x85, {0x03, 0x00}, {})), Hex("A00003"));  // back up to the parent

  // A 2000-byte file in PUT packets of 900, 900 and 200 body bytes: 0x90, 0x90, 0xA0.
  Bytes data(2000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  for (int part = 0; part < 3; ++part) {
    Bytes headers;
    if (part == 0) {
      headers = NameHeader(u"a.txt");
      headers.insert(headers.end(), {0xC3, 0x00, 0x00, 0x07, 0xD0});
    }
    size_t begin = static_cast<size_t>(part) * 900, n = std::min<size_t>(900, data.size() - begin);
    Bytes body{static_cast<uint8_t>(part == 2 ? 0x49 : 0x48), static_cast<uint8_t>((n + 3) >> 8), static_cast<uint8_t>((n + 3) & 0xFF)};
    body.insert(body.end(), data.begin() + static_cast<long>(begin), data.begin() + static_cast<long>(begin + n));
    headers.insert(headers.end(), body.begin(), body.end());
    EXPECT_EQ(ex(Packet(part == 2 ? 0x82 : 0x02, {}, headers)), part == 2 ? Hex("A00003") : Hex("900003")) << part;
  }
  // GET collects the body across continue answers.
  int answers = 0;
  Bytes got = GetBody(ex, Packet(0x83, {}, NameHeader(u"a.txt")), &answers);
  EXPECT_EQ(got, data);
  EXPECT_GE(answers, 1);
  // Rename by the move parameters, paths from the root.
  auto path = [](const std::u16string& p) {
    Bytes b;
    for (char16_t c : p) b.insert(b.end(), {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c & 0xFF)});
    return b;
  };
  Bytes from = path(u"/a.txt"), to = path(u"/New/b.txt");
  Bytes params{0x34, 4, 'm', 'o', 'v', 'e', 0x35, static_cast<uint8_t>(from.size())};
  params.insert(params.end(), from.begin(), from.end());
  params.insert(params.end(), {0x36, static_cast<uint8_t>(to.size())});
  params.insert(params.end(), to.begin(), to.end());
  Bytes header{0x4C, static_cast<uint8_t>((params.size() + 3) >> 8), static_cast<uint8_t>((params.size() + 3) & 0xFF)};
  header.insert(header.end(), params.begin(), params.end());
  EXPECT_EQ(ex(Packet(0x82, {}, header)), Hex("A00003"));
  EXPECT_EQ(ex(Packet(0x83, {}, NameHeader(u"a.txt"))), Hex("C40003"));
  EXPECT_EQ(ex(SetPath(u"New", false)), Hex("A00003"));
  EXPECT_NE(Text(ex(kListing)).find("<file name=\"b.txt\" size=\"2000\""), std::string::npos);
  // Delete: PUT final with the Name header alone; deleting a missing file succeeds too.
  EXPECT_EQ(ex(Packet(0x82, {}, NameHeader(u"b.txt"))), Hex("A00003"));
  EXPECT_EQ(ex(Packet(0x82, {}, NameHeader(u"b.txt"))), Hex("A00003"));
  EXPECT_EQ(Text(ex(kListing)).find("b.txt"), std::string::npos);
  // Memory information: total, then free.
  Bytes total = ex(Hex("830009" "4C0006320101"));
  ASSERT_EQ(total.size(), 12u);
  EXPECT_EQ(Bytes(total.begin(), total.begin() + 8), Hex("A0000C4C00093204"));
  EXPECT_EQ(Bytes(total.begin() + 8, total.end()), Hex("00010000"));
  Bytes free_space = ex(Hex("830009" "4C0006320102"));
  ASSERT_EQ(free_space.size(), 12u);
  uint32_t free_bytes = uint32_t{free_space[8]} << 24 | uint32_t{free_space[9]} << 16 | uint32_t{free_space[10]} << 8 | free_space[11];
  EXPECT_LT(free_bytes, 65536u);
  EXPECT_GT(free_bytes, 60000u);
  // Format keeps the folders, removes the files.
  EXPECT_EQ(ex(Hex("8200084C00053100")), Hex("A00003"));
  EXPECT_EQ(ex(SetPath(u"", true)), Hex("A00003"));
  EXPECT_EQ(ex(SetPath(u"Bitmap", false)), Hex("A00003"));
  EXPECT_EQ(Text(ex(kListing)).find("<file"), std::string::npos);
}

TEST(SimBfb, ListingEscapesMarkupInNames) {
  Running r = Start();
  ASSERT_TRUE(r.phone && r.host->ok());
  Host& h = *r.host;
  ASSERT_TRUE(EnterBfb(h));
  uint8_t seq = 1;
  auto ex = [&](const Bytes& p) { return Exchange(h, seq++, p); };
  EXPECT_EQ(ex(SetPath(u"", true)), Hex("A00003"));
  EXPECT_EQ(ex(SetPath(u"eBook", false)), Hex("A00003"));
  const Bytes empty_body{0x49, 0x00, 0x03};
  EXPECT_EQ(ex(Packet(0x82, {}, Cat(NameHeader(u"T&J <1> \"q\" it's"), empty_body))), Hex("A00003"));
  // U+001F, then the UTF-8 bytes of "é&" one per unit.
  EXPECT_EQ(ex(Packet(0x82, {}, Cat(NameHeader(u"\x1F\xC3\xA9&"), empty_body))), Hex("A00003"));
  const std::string listing = Text(ex(kListing));
  EXPECT_NE(listing.find("<file name=\"T&amp;J &lt;1&gt; &quot;q&quot; it&apos;s\" size=\"0\""), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("<file name=\"\x1F\xC3\x83\xC2\xA9&amp;\" size=\"0\""), std::string::npos) << listing;
}

// The image may hold names no host could give (control characters): they are listed and
// read as they are; such a name is still refused to a host that creates a file, while the
// listed file is deleted by its name.
TEST(SimBfb, ImageNamesAHostCouldNotGiveAreListedReadAndDeleted) {
  Running r = Start("hostile");
  ASSERT_TRUE(r.phone && r.host->ok());
  Host& h = *r.host;
  ASSERT_TRUE(EnterBfb(h));
  uint8_t seq = 1;
  auto ex = [&](const Bytes& p) { return Exchange(h, seq++, p); };
  EXPECT_EQ(ex(SetPath(u"", true)), Hex("A00003"));
  EXPECT_EQ(ex(SetPath(u"Misc", false)), Hex("A00003"));
  std::string listing = Text(GetBody(ex, kListing));
  EXPECT_NE(listing.find("<file name=\"ctl\x01\x1b[31m\ttab.txt\""), std::string::npos) << listing;
  EXPECT_NE(Text(GetBody(ex, Packet(0x83, {}, NameHeader(u"ctl\x01\x1b[31m\ttab.txt")))).find("file 9\r\n"), std::string::npos);
  const Bytes empty_body{0x49, 0x00, 0x03};
  EXPECT_EQ(ex(Packet(0x82, {}, Cat(NameHeader(u"a\\b.txt"), empty_body))), Hex("C00003"));
  EXPECT_EQ(ex(Packet(0x82, {}, Cat(NameHeader(u"a\x01.txt"), empty_body))), Hex("C00003"));
  EXPECT_EQ(ex(Packet(0x82, {}, NameHeader(u"ctl\x01\x1b[31m\ttab.txt"))), Hex("A00003"));
  listing = Text(GetBody(ex, kListing));
  EXPECT_EQ(listing.find("tab.txt"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("a\\b.txt"), std::string::npos) << listing;
}

TEST(SimBfb, BreakReturnsToAtMode) {
  Running r = Start();
  ASSERT_TRUE(r.phone && r.host->ok());
  ASSERT_TRUE(EnterBfb(*r.host));
  r.phone->Break();
  r.host->ReadFor(300);
  r.host->Send("AT\r");
  EXPECT_EQ(Text(r.host->ReadUntil("OK\r\n")), "AT\r\r\nOK\r\n");
}

TEST(SimBfb, SlowModelIgnoresTheSpeedFrame) {
  Running r = Start("test-small", "6688");
  ASSERT_TRUE(r.phone && r.host->ok());
  Host& h = *r.host;
  h.Send("at^sbfb=1\r");
  h.ReadUntil("OK\r\n");
  h.Send(Bytes{0x02, 0x01, 0x03, 0x14});
  EXPECT_EQ(h.ReadCount(5), (Bytes{0x02, 0x02, 0x00, 0x14, 0xAA}));
  h.Send(Chunks(0x01, Bytes{0xC0, '1', '1', '5', '2', '0', '0', 0x0D, 0xD2, 0x2B}));
  EXPECT_TRUE(h.ReadFor(500).empty());
}

}  // namespace
}  // namespace simtest
