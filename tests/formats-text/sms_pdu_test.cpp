/*
 * Checks the SMS PDU code in both directions against fixed octets. For decoding, FromHex or
 * FromBytes fills an SmsMessage, and the tests compare its status, number, time, reference and
 * parts, with ListUdhElements reading a part's user data header. For encoding, TextToGsm or
 * SplitForSending prepares the text, EncodeSmsSubmit builds the octets, and these are compared as
 * hex or fed back into FromBytes. The load call is asserted before the fields are read. Several
 * damaged PDUs are expected to load all the same and carry a marker text instead of a message.
 */
#include "formats/sms_pdu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace phonaria {
namespace {

// Two digits make one octet, so "C834" gives C8 34. The bound i + 1 < size drops an odd last digit
// instead of reading past the end, and an empty string gives no bytes. std::stoi throws on a pair
// such as "zz".
std::vector<std::uint8_t> Hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// Writes the high nibble first and in upper case, so the expected strings must be upper case as
// well.
std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// The year is passed as the two digits a PDU carries, for example 99 or 9, not as a full year.
SmsTime Time(int y, int mo, int d, int h, int mi, int s) {
  SmsTime t;
  t.year = static_cast<std::uint16_t>(y);
  t.month = static_cast<std::uint16_t>(mo);
  t.day = static_cast<std::uint16_t>(d);
  t.hour = static_cast<std::uint16_t>(h);
  t.minute = static_cast<std::uint16_t>(mi);
  t.second = static_cast<std::uint16_t>(s);
  return t;
}

// Independent vectors: textbook PDUs and PDUs produced by gammu's encoder
// (gammu 1.42 "displaysms" with the dummy driver; the service-centre field is
// its empty "01 81").
struct DecodeCase {
  // Also becomes the suffix of the generated test name, so it must be unique and made of letters
  // and digits.
  const char* name;
  const char* hex;
  // The status handed to FromHex. It differs from the expected one where the PDU kind overrules
  // it: a SUBMIT given 3 (read) ends as 4 (sent), while 2 (unsent) stays 2.
  int givenStatus;
  int status;
  const char* number;
  // Left as {} for the SUBMIT vectors, since that PDU kind carries no time stamp.
  SmsTime time;
  int reference;
  const char* text;
};

class SmsDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// The index 7 is not in the PDU; it has to come through from the call unchanged.
TEST_P(SmsDecodeTest, DecodesFields) {
  const DecodeCase& c = GetParam();
  SmsMessage msg;
  ASSERT_TRUE(msg.FromHex(c.hex, c.givenStatus, 7));
  EXPECT_EQ(msg.index, 7);
  EXPECT_EQ(msg.status, c.status);
  EXPECT_EQ(msg.number, c.number);
  EXPECT_EQ(msg.time, c.time);
  EXPECT_EQ(msg.reference, c.reference);
  ASSERT_EQ(msg.parts.size(), 1u);
  EXPECT_EQ(msg.parts[0].text, c.text);
  // Two hex digits per octet, and the length includes the service-centre field at the front.
  EXPECT_EQ(msg.pduLength(), std::string_view(c.hex).size() / 2);
}

// The type octet decides the prefix: 91 gives "+12345", while C8 in the first vector gives bare
// digits. In GammuEscapes the length 0E is 14 septets for 10 characters, because ^, ~ and the two
// backslashes take an escape septet each.
INSTANTIATE_TEST_SUITE_P(
    Vectors, SmsDecodeTest,
    ::testing::Values(
        DecodeCase{"TextbookDeliver",
                   "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37", 1, 1,
                   "27838890001", Time(99, 3, 29, 15, 16, 59), 0, "hellohello"},
        DecodeCase{"TextbookSubmit", "0011000B916407281553F80000AA0AE8329BFD4697D9EC37", 3, 4,
                   "+46708251358", {}, 0, "hellohello"},
        DecodeCase{"GammuSevenBit", "0181110005912143F50000FF02C834", 2, 2, "+12345", {}, 0, "Hi"},
        DecodeCase{"GammuUnicodeFlashReport", "018131000D91683119325476F80018AD044F60597D", 4, 4,
                   "+8613912345678", {}, 0, "你好"},
        DecodeCase{"GammuEscapes", "0181310005912143F500000B0EE10D452C886C7A9BD7E605C003", 3, 4,
                   "+12345", {}, 0, "a^b$_~\\\\@x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads as 00 no service centre, 04 DELIVER, 05 digits of type 91, 2143F5 with swapped nibbles and
// an F filler, 00 00 protocol and coding, seven time octets, then 02 septets packed in C834.
TEST(SmsPduTest, DeliverFromTheDocumentedOctets) {
  auto bytes = Hex("00040591214" "3F500009090822103002302C834");
  SmsMessage msg;
  ASSERT_TRUE(msg.FromBytes(bytes, SmsStatus::Read, SmsLayout::Pdu));
  EXPECT_EQ(msg.number, "+12345");
  // Time octets are nibble-swapped too: 90 90 82 21 03 00 is 09-09-28 12:30:00. The seventh, 23,
  // is the time zone and does not shift the expected time.
  EXPECT_EQ(msg.time, Time(9, 9, 28, 12, 30, 0));
  EXPECT_EQ(FormatDateTime(msg.time), "09-09-28 12:30:00");
  EXPECT_EQ(msg.reference, 0);
  ASSERT_EQ(msg.parts.size(), 1u);
  EXPECT_EQ(msg.parts[0], (SmsPart{0, 0, "Hi"}));
  EXPECT_EQ(msg.status, SmsStatus::Read);
  EXPECT_EQ(msg.pdu, bytes);
}

// The PDU kind cannot tell whether a stored message was sent, so only Read is turned into Sent;
// Unsent and Unread must survive. The octet 42 after the first PDU octet is the message reference.
TEST(SmsPduTest, SubmitStatusFollowsKindOnlyForReadOrSent) {
  const char* hex = "0011420B916407281553F80000AA0AE8329BFD4697D9EC37";
  struct {
    int given, expected;
  } cases[] = {{SmsStatus::Read, SmsStatus::Sent}, {SmsStatus::Sent, SmsStatus::Sent},
               {SmsStatus::Unsent, SmsStatus::Unsent}, {SmsStatus::Unread, SmsStatus::Unread}};
  for (auto c : cases) {
    SmsMessage msg;
    ASSERT_TRUE(msg.FromHex(hex, c.given, 1));
    EXPECT_EQ(msg.status, c.expected);
    EXPECT_EQ(msg.reference, 0x42);
    EXPECT_FALSE(msg.time.IsSet());
  }
}

TEST(SmsPduTest, ConcatenatedSevenBitPartFromGammu) {
  // Second part of a two-part 7-bit message: UDH 05 00 03 CF 02 02.
  const char* hex =
      "0181510005812143F50000FF36050003CF0202C865F3199D5687C56372D97C46A7D561F1985C369FD16975583C"
      "2697CD67745A1D168FC965F3199D5603";
  SmsMessage msg;
  ASSERT_TRUE(msg.FromHex(hex, SmsStatus::Unsent, 3));
  EXPECT_EQ(msg.number, "12345");
  ASSERT_EQ(msg.parts.size(), 1u);
  // Counts the header octets without the length octet itself, so 05 gives 5 although the header
  // occupies six octets.
  EXPECT_EQ(msg.parts[0].headerLength, 5u);
  EXPECT_EQ(msg.parts[0].headerOffset, 14u);  // the octet after UDHL
  // The length 0x36 is 54 septets including the header. Six header octets are 48 bits, rounded up
  // to 7 septets, so the text starts after one fill bit and has 54 - 7 = 47 characters.
  EXPECT_EQ(msg.parts[0].text, "defghijabcdefghijabcdefghijabcdefghijabcdefghij");
  auto elements = msg.ListUdhElements(0);
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements[0], (UdhElement{0, 0xCF, 2, 2, 0}));
  // An index past the last part gives an empty list rather than an error.
  EXPECT_TRUE(msg.ListUdhElements(1).empty());
}

TEST(SmsPduTest, HeaderElementsFollowTheTable) {
  // UCS-2 deliver whose header holds a 16-bit concatenation, a text format, a
  // predefined sound, a picture, an unknown element and a concatenation
  // element of the wrong length.
  std::vector<std::uint8_t> header = {0x08, 0x04, 0xAB, 0xCD, 0x03, 0x02, 0x0A, 0x04, 0x01,
                                      0x02, 0x03, 0x04, 0x0B, 0x02, 0x05, 0x0B, 0x10, 0x01,
                                      0x09, 0x70, 0x01, 0x01, 0x00, 0x02, 0x01, 0x02};
  std::vector<std::uint8_t> pdu = Hex("00440591214" "3F500089090822103002" "3");
  // With UCS-2 the length counts octets, not septets: 26 header octets, 1 for UDHL and 2 for the
  // character make 29.
  pdu.push_back(static_cast<std::uint8_t>(header.size() + 1 + 2));  // UDL
  pdu.push_back(static_cast<std::uint8_t>(header.size()));          // UDHL
  pdu.insert(pdu.end(), header.begin(), header.end());
  pdu.push_back(0x4F);
  pdu.push_back(0x60);
  SmsMessage msg;
  ASSERT_TRUE(msg.FromBytes(pdu, SmsStatus::Unread, SmsLayout::Pdu));
  ASSERT_EQ(msg.parts.size(), 1u);
  EXPECT_EQ(msg.parts[0].text, "你");
  EXPECT_EQ(msg.parts[0].headerLength, header.size());
  // Concatenation yields reference, total and part number, so AB CD 03 02 becomes 0xABCD, 3, 2.
  // The sound keeps just its first octet, 5. The unknown 0x70 and the 0x00 element with 2 octets
  // instead of 3 keep their id with zero values, so the list still shows that they were there.
  std::vector<UdhElement> expected = {
      {0x08, 0xABCD, 3, 2, 0}, {0x0A, 1, 2, 3, 4}, {0x0B, 5, 0, 0, 0},
      {0x10, 9, 0, 0, 0},      {0x70, 0, 0, 0, 0}, {0x00, 0, 0, 0, 0}};
  EXPECT_EQ(msg.ListUdhElements(0), expected);
}

// A report has no text of its own, so the part text is built from the discharge time and the
// status octet. A code without a wording is printed in hex, as in "41 未知".
TEST(SmsPduTest, StatusReports) {
  // MR 0x21, recipient +12345, SCTS and discharge time 09-09-28 12:30:00.
  std::string base = "00062105912143F5" "90908221030023" "90908221030023";
  struct {
    const char* st;
    const char* text;
  } cases[] = {{"00", "09-09-28 12:30:00 已传送"},  {"22", "09-09-28 12:30:00 没有回应"},
               {"25", "09-09-28 12:30:00 邮箱满，未抵达"}, {"44", "09-09-28 12:30:00 没有传送"},
               {"63", "09-09-28 12:30:00 被拒绝"},  {"41", "09-09-28 12:30:00 41 未知"}};
  for (auto c : cases) {
    SmsMessage msg;
    ASSERT_TRUE(msg.FromHex(base + c.st, SmsStatus::Read, 1));
    EXPECT_EQ(msg.status, SmsStatus::StatusReport);
    EXPECT_EQ(msg.reference, 0x21);
    EXPECT_EQ(msg.number, "+12345");
    EXPECT_EQ(msg.time, Time(9, 9, 28, 12, 30, 0));
    ASSERT_EQ(msg.parts.size(), 1u);
    EXPECT_EQ(msg.parts[0].text, c.text);
  }
  // The unread state is kept for reports through a status of its own, where Read gives
  // StatusReport.
  SmsMessage unread;
  ASSERT_TRUE(unread.FromHex(base + "00", SmsStatus::Unread, 1));
  EXPECT_EQ(unread.status, SmsStatus::UnreadStatusReport);
  // A discharge time without month gives only the suffix.
  SmsMessage noTime;
  // The first time stamp is intact here and just the second has month 00. That the text loses its
  // time shows it is taken from the discharge time, which the cases above cannot tell since both
  // stamps are equal.
  ASSERT_TRUE(noTime.FromHex("00062105912143F5" "90908221030023" "90008221030023" "00",
                             SmsStatus::Read, 1));
  EXPECT_EQ(noTime.parts[0].text, " 已传送");
}

// The length octet counts semi-octets, also for a text sender: 0x14 is 20, thus 10 octets or 80
// bits, which hold the 11 septets of "Design@Home".
TEST(SmsPduTest, AddressForms) {
  struct {
    const char* address;
    const char* number;
  } cases[] = {
      {"0791214365F7", "+1234567"},
      {"05812143F5", "12345"},
      // Alphanumeric sender (type 0xD0): GSM 7-bit text, not digits.
      {"14D0C4F23C7D760390EF7619", "Design@Home"},
      // 26 digits: the first 12 octets are shown, then "...".
      {"1A9121436587092143658709214365", "+123456789012345678901234..."},
  };
  for (auto c : cases) {
    // The fields after the address are the same in each case, so decoding "Hi" proves that the
    // address was skipped by its full length. For the 26-digit number that is 13 octets, although
    // 12 are shown.
    std::string hex = std::string("0004") + c.address + "0000" "90908221030023" "02C834";
    SmsMessage msg;
    ASSERT_TRUE(msg.FromHex(hex, SmsStatus::Read, 1)) << c.address;
    EXPECT_EQ(msg.number, c.number) << c.address;
    ASSERT_EQ(msg.parts.size(), 1u);
    EXPECT_EQ(msg.parts[0].text, "Hi") << c.address;
  }
}

// Separates two outcomes. A damaged PDU loads and gets one part with the marker text, so the entry
// stays visible; a status that is not accepted or text that is not hex makes the call return
// false.
TEST(SmsPduTest, BrokenInputIsMarkedNotLost) {
  const char* invalid[] = {
      "0007",                                   // MTI 3
      "00040591214",                            // address cut short
      "00040591214" "3F5000090908221",          // time stamp cut short
      "FF04",                                   // service-centre length beyond the data
      "0044059121" "43F50000909082210300230205",  // header longer than the data
  };
  for (const char* hex : invalid) {
    SmsMessage msg;
    ASSERT_TRUE(msg.FromHex(hex, SmsStatus::Read, 1)) << hex;
    ASSERT_EQ(msg.parts.size(), 1u) << hex;
    EXPECT_EQ(msg.parts[0].text, "[信息无效]") << hex;
  }
  SmsMessage msg;
  EXPECT_FALSE(msg.FromHex("0004", SmsStatus::Unknown, 1));
  EXPECT_FALSE(msg.FromHex("0004", 7, 1));
  EXPECT_FALSE(msg.FromHex("zz", SmsStatus::Read, 1));
  EXPECT_FALSE(msg.FromBytes(Hex("0004"), SmsStatus::Read, SmsLayout::Pdu));
  // UDL larger than the data present: only the septets there are decoded.
  SmsMessage shortText;
  // The length octet 7F claims 127 septets, but the two octets left hold 16 bits, enough for two.
  ASSERT_TRUE(shortText.FromHex("00040591214" "3F50000909082210300237FC834", SmsStatus::Read, 1));
  EXPECT_EQ(shortText.parts[0].text, "Hi");
}

// The third octet of the file selects the layout: 0 is one PDU after a 6-octet prefix, 1 is a list
// of records after 16 octets, and the value 5 is reported as an unknown format.
TEST(SmsPduTest, SiemensFileLayouts) {
  std::vector<std::uint8_t> deliver = Hex("00040591214" "3F500009090822103002302C834");
  std::vector<std::uint8_t> submit = Hex("0011420B916407281553F80000AA0AE8329BFD4697D9EC37");

  std::vector<std::uint8_t> single = {0x0B, 0x0B, 0x00, 0, 0, 0};
  single.insert(single.end(), deliver.begin(), deliver.end());
  SmsMessage one;
  ASSERT_TRUE(one.FromBytes(single, SmsStatus::Sent, SmsLayout::SiemensFile));
  EXPECT_EQ(one.status, SmsStatus::Read);  // a DELIVER read as Sent becomes Read
  EXPECT_EQ(one.JoinedText(), "Hi");
  // The whole file content is kept, prefix included, which is why header offsets count from its
  // first octet.
  EXPECT_EQ(one.pdu, single);

  std::vector<std::uint8_t> multi(16, 0);
  multi[0] = multi[1] = 0x0B;
  multi[2] = 1;
  // A record has a fixed 176 octets: status, PDU, then FF filler. The filler must not leak into
  // the text, as the PDU's own length fields end it.
  auto addRecord = [&](std::uint8_t status, const std::vector<std::uint8_t>& pdu) {
    std::vector<std::uint8_t> record(176, 0xFF);
    record[0] = status;
    std::copy(pdu.begin(), pdu.end(), record.begin() + 1);
    multi.insert(multi.end(), record.begin(), record.end());
  };
  addRecord(1, deliver);
  addRecord(7, submit);
  SmsMessage two;
  ASSERT_TRUE(two.FromBytes(multi, SmsStatus::Read, SmsLayout::SiemensFile));
  ASSERT_EQ(two.parts.size(), 2u);
  EXPECT_EQ(two.JoinedText(), "Hihellohello");
  EXPECT_EQ(two.number, "+46708251358");  // the last record's
  EXPECT_EQ(two.reference, 0x42);
  // Comes from the last record's status octet 7. The Read passed to the call would have made this
  // SUBMIT Sent.
  EXPECT_EQ(two.status, SmsStatus::Unsent);

  // Header positions count from the start of the file content.
  std::vector<std::uint8_t> withHeader = {0x0B, 0x0B, 0x00, 0, 0, 0};
  auto concat = Hex("0181510005812143F50000FF0A050003CF0202C8");
  withHeader.insert(withHeader.end(), concat.begin(), concat.end());
  SmsMessage header;
  ASSERT_TRUE(header.FromBytes(withHeader, SmsStatus::Sent, SmsLayout::SiemensFile));
  EXPECT_EQ(header.parts[0].headerOffset, 6u + 14u);
  EXPECT_EQ(header.ListUdhElements(0), (std::vector<UdhElement>{{0, 0xCF, 2, 2, 0}}));

  SmsMessage unknown;
  ASSERT_TRUE(unknown.FromBytes(std::vector<std::uint8_t>{0x0B, 0x0B, 5, 0}, SmsStatus::Read,
                                SmsLayout::SiemensFile));
  ASSERT_EQ(unknown.parts.size(), 1u);
  EXPECT_EQ(unknown.parts[0].text, "[未知格式]");

  // A record file shorter than its 16-octet prefix loads without parts, unlike the unknown format,
  // which gets a marker part.
  SmsMessage tooShort;
  ASSERT_TRUE(tooShort.FromBytes(std::vector<std::uint8_t>{0x0B, 0x0B, 1, 0, 0}, SmsStatus::Read,
                                 SmsLayout::SiemensFile));
  EXPECT_TRUE(tooShort.parts.empty());
}

// Asking for a report turns the first octet from 11 into 31. A leading "00" is dropped and sent as
// type 91, like "+". Validity 0 to 4 selects 0B, 8F, A7, AD and FF, and the out-of-range 9 falls
// back to A7, the value for 2. Flash adds 0x10 to the coding octet: 00 becomes 10 and 08 becomes
// 18.
TEST(SmsPduTest, EncodesSubmitOctets) {
  struct {
    const char* number;
    std::string text;
    bool report;
    int validity;
    bool sevenBit;
    bool flash;
    const char* hex;
  } cases[] = {
      {"+12345", "Hi", true, 2, true, false, "00310005912143F50000A702C834"},
      {"0012345", "Hi", false, 0, true, false, "00110005912143F500000B02C834"},
      {"12345", "Hi", false, 9, true, false, "00110005812143F50000A702C834"},
      {"123456", "Hi", false, 4, true, true, "001100068121436500" "10FF02C834"},
      {"+12345", "你好", false, 1, false, false, "00110005912143F500088F044F60597D"},
      {"+12345", "你好", false, 3, false, true, "00110005912143F50018AD044F60597D"},
      // The same TPDU as gammu's encoder gives for this text.
      {"+12345", TextToGsm("a^b$_~\\\\@x"), true, 0, true, false,
       "00310005912143F500000B0EE10D452C886C7A9BD7E605C003"},
      {"+12345", "", false, 2, true, false, "00110005912143F50000A700"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(EncodeSmsSubmit(c.number, c.text, c.report, c.validity, c.sevenBit, c.flash)),
              c.hex)
        << c.number << " " << c.text;
  }
  // An empty result is the error signal, so callers must test for it; a valid message with empty
  // text still has its header octets.
  EXPECT_TRUE(EncodeSmsSubmit("12a45", "Hi", false, 2, true, false).empty());
  EXPECT_TRUE(EncodeSmsSubmit("123", std::string(161, 'a'), false, 2, true, false).empty());
  // 160 septets pack into 160 * 7 / 8 = 140 octets. The 11 before them include two for the digits
  // of "123".
  EXPECT_EQ(EncodeSmsSubmit("123", std::string(160, 'a'), false, 2, true, false).size(), 11u + 140u);
}

TEST(SmsPduTest, EncodedSubmitDecodesBack) {
  struct {
    std::string text;
    bool sevenBit;
  } cases[] = {{"Hello @ world $5 _x_ ^ \\ ~", true}, {std::string(160, 'z'), true},
               {"混合 text ✓ 𝄞", false}, {std::string(70, 'x'), false}};
  for (const auto& c : cases) {
    // In 7-bit mode the encoder expects GSM codes, in UCS-2 mode plain UTF-8, so the payload is
    // converted for the first kind only.
    std::string payload = c.sevenBit ? TextToGsm(c.text) : c.text;
    if (c.sevenBit && payload.size() > 160) payload.resize(160);
    auto pdu = EncodeSmsSubmit("+8613912345678", payload, false, 2, c.sevenBit, false);
    ASSERT_FALSE(pdu.empty());
    SmsMessage msg;
    ASSERT_TRUE(msg.FromBytes(pdu, SmsStatus::Sent, SmsLayout::Pdu));
    EXPECT_EQ(msg.number, "+8613912345678");
    EXPECT_EQ(msg.JoinedText(), c.text);
  }
}

// Pieces hold up to 160 septets or 70 UTF-16 units, with no room kept for a concatenation header.
// A 7-bit text comes back already in GSM codes, while a UCS-2 text stays UTF-8.
TEST(SmsPduTest, SplitsForSending) {
  auto sizes = [](const std::vector<std::string>& pieces) {
    std::vector<std::size_t> out;
    for (const auto& p : pieces) out.push_back(p.size());
    return out;
  };
  EXPECT_EQ(sizes(SplitForSending(std::string(161, 'a'))), (std::vector<std::size_t>{160, 1}));
  EXPECT_EQ(sizes(SplitForSending(std::string(160, 'a'))), (std::vector<std::size_t>{160}));
  EXPECT_EQ(SplitForSending(""), (std::vector<std::string>{""}));
  std::string chinese;
  for (int i = 0; i < 71; ++i) chinese += "中";
  auto pieces = SplitForSending(chinese);
  ASSERT_EQ(pieces.size(), 2u);
  // 70 characters of three UTF-8 bytes each, so the limit is not counted in bytes.
  EXPECT_EQ(pieces[0].size(), 70u * 3);
  EXPECT_EQ(pieces[1], "中");
  // An escape pair is never cut: 159 letters and "^" give 159 + 2 septets.
  auto escaped = SplitForSending(std::string(159, 'a') + "^b");
  ASSERT_EQ(escaped.size(), 2u);
  EXPECT_EQ(escaped[0], std::string(159, 'a'));
  EXPECT_EQ(escaped[1], "\x1B\x14" "b");
  // A surrogate pair is never cut either.
  auto astral = SplitForSending(std::string(69, 'x') + "𝄞");
  ASSERT_EQ(astral.size(), 2u);
  EXPECT_EQ(astral[0], std::string(69, 'x'));
  EXPECT_EQ(astral[1], "𝄞");
  // Each piece encodes into one message.
  for (const auto& p : SplitForSending(std::string(500, '~'))) {
    EXPECT_FALSE(EncodeSmsSubmit("1", p, false, 2, true, false).empty());
  }
}

TEST(SmsPduTest, GsmAlphabetHelpers) {
  EXPECT_EQ(TextToGsm("a^b"), std::string("a\x1B\x14" "b"));
  // "@" stays 0x40 here although its septet is 0; EncodeSmsSubmit makes that change while packing,
  // as the gammu vector shows.
  EXPECT_EQ(TextToGsm("$_\\~@"), std::string("\x02\x11\x1B\x2F\x1B\x3D@"));
  // Escape pairs outside the supported set, here 1B 28, and a lone 1B at the end pass through
  // unchanged instead of being dropped.
  std::vector<std::uint8_t> keep = {0x1B, 0x28, 0x00, 0x02, 0x11, 0x41, 0x1B};
  EXPECT_EQ(GsmToText(keep), std::string("\x1B(@$_A\x1B"));
  EXPECT_TRUE(IsSevenBitText("Hello, world!\r\n@$_^\\~"));
  // Brackets, braces and the bar count as not 7-bit even though GSM has escape codes for them, so
  // such a text goes out as UCS-2.
  for (const char* text : {"中", "[x]", "{", "|", "`", "tab\t", "\x7F"}) {
    EXPECT_FALSE(IsSevenBitText(text)) << text;
  }
  EXPECT_EQ(UnpackSeptets(Hex("E8329BFD4697D9EC37"), 10),
            (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', 'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(UnpackSeptets(Hex("C834"), 5).size(), 2u);  // no septets past the data
  EXPECT_EQ(DecodeSemiOctets(Hex("2143F5")), "12345");
  EXPECT_EQ(DecodeSemiOctets(Hex("21A3")), "123");
  // The low nibble is the earlier digit, so ending there also discards the 4 above it; in A3 the 3
  // is still read.
  EXPECT_EQ(DecodeSemiOctets(Hex("214A")), "12");  // a low nibble 0xA ends the number
  EXPECT_EQ(DecodeSemiOctets(Hex("")), "");
}

// Values 5 and 6, the report states, share one name, and numbers outside the known range fall back
// to the name of 0.
TEST(SmsPduTest, StatusNamesAndFields) {
  const char* names[] = {"未知", "未读", "未发", "已读", "已发", "状态", "状态", "未知"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(SmsStatusName(i), names[i]);
  SmsMessage msg;
  // A message built from fields has no octets behind it, so pdu stays empty and the part has no
  // header position.
  ASSERT_TRUE(msg.FromFields(SmsStatus::Sent, "a.smo", "+1", "text", Time(9, 1, 2, 3, 4, 5), 9));
  EXPECT_TRUE(msg.pdu.empty());
  EXPECT_EQ(msg.parts, (std::vector<SmsPart>{{0, 0, "text"}}));
  EXPECT_EQ(msg.reference, 9);
}

}  // namespace
}  // namespace phonaria
