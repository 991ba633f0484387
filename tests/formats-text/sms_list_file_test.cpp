/*
 * Checks message list files, marked FSML, and single message files, both by exact bytes and by
 * reading back. Messages made from PDUs are written as version 3 and messages made from separate
 * fields as version 1; version 2 is only read, from bytes put together by hand. Several tests
 * patch written bytes at fixed offsets, so they rely on the 16-byte header and on the layout of
 * the first record. A file that is damaged as a whole must leave no messages, whereas a single
 * unusable record is skipped and still counts as a position.
 */
#include "formats/sms_list_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/siemens_message_file.h"

namespace phonaria {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Uses EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a value;
// after a failure the message is returned as it stands.
SmsMessage FromHex(const char* hex, int status, int index) {
  SmsMessage msg;
  EXPECT_TRUE(msg.FromHex(hex, status, index));
  return msg;
}

// These 38 hex digits make 19 bytes, the PDU length expected in the first record below. The text
// inside reads back as "Hi".
const char* kDeliver = "00040591214" "3F500009090822103002302C834";
const char* kSubmit = "0011420B916407281553F80000AA0AE8329BFD4697D9EC37";
const char* kReport = "00062105912143F5" "90908221030023" "90908221030023" "00";

// The PDU must come through unchanged, and with it the number, time and parts decoded from it.
TEST(SmsListFileTest, PhoneListRoundTripsAsPdus) {
  std::vector<SmsMessage> list = {FromHex(kDeliver, SmsStatus::Unread, 3),
                                  FromHex(kSubmit, SmsStatus::Sent, 5),
                                  FromHex(kReport, SmsStatus::Unread, 9)};
  // Passed in as Unread, the report gets a status of its own because of its PDU type.
  ASSERT_EQ(list[2].status, SmsStatus::UnreadStatusReport);
  auto bytes = WriteSmsListFile(list, 1);
  // Header: signature, version bytes 00 00 00 03, source 1, count 3; first record
  // status code 2 (Unread), hasName 0, the PDU length and bytes.
  std::vector<std::uint8_t> head = {'F', 'S', 'M', 'L', 0, 0, 0, 3, 1, 0, 0, 0, 3, 0, 0, 0,
                                    2, 0, 0, 0, 0, 0, 0, 0, 19, 0, 0, 0};
  // Checked first, as the next line reads that many bytes from the front.
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);

  SmsListFile file;
  ASSERT_TRUE(ReadSmsListFile(bytes, file));
  EXPECT_EQ(file.version, kSmsListVersionPdu);
  EXPECT_EQ(file.source, 1u);
  EXPECT_EQ(file.count, 3u);
  ASSERT_EQ(file.messages.size(), 3u);
  // The unread mark of a status report is lost in the file: it comes back as StatusReport.
  int expectedStatus[] = {SmsStatus::Unread, SmsStatus::Sent, SmsStatus::StatusReport};
  for (std::size_t i = 0; i < 3; ++i) {
    // The list's own indexes 3, 5 and 9 are not kept; reading numbers the records 1, 2 and 3.
    EXPECT_EQ(file.messages[i].index, static_cast<int>(i + 1));
    EXPECT_EQ(file.messages[i].status, expectedStatus[i]);
    EXPECT_EQ(file.messages[i].pdu, list[i].pdu);
    EXPECT_EQ(file.messages[i].number, list[i].number);
    EXPECT_EQ(file.messages[i].time, list[i].time);
    EXPECT_EQ(file.messages[i].parts, list[i].parts);
  }
}

// Both messages are built from fields and have no PDU, which leads to a version 1 file. Each
// source is tried, since source 0 stores the name and source 1 writes an empty one.
TEST(SmsListFileTest, FieldListsKeepTheirTextAndNameRule) {
  SmsTime t;
  t.year = 9;
  t.month = 9;
  t.day = 28;
  t.hour = 12;
  t.minute = 30;
  SmsMessage a;
  a.FromFields(SmsStatus::Read, "短信.smi", "+8613912345678", "你好 world", t, 0);
  SmsMessage b;
  b.FromFields(SmsStatus::Unknown, "", "10086", "", SmsTime{}, 7);
  std::vector<SmsMessage> list = {a, b};
  for (std::uint32_t source : {0u, 1u}) {
    auto bytes = WriteSmsListFile(list, source);
    EXPECT_EQ(bytes[7], 1);  // version 0x01000000
    // The first record begins with the status code, then the name only for source 0.
    std::vector<std::uint8_t> firstRecord(bytes.begin() + 16, bytes.begin() + 21);
    if (source == 0) {
      // The name's length in GBK bytes: 短信.smi is B6 CC D0 C5 2E 73 6D 69.
      EXPECT_EQ(firstRecord, (std::vector<std::uint8_t>{3, 0, 0, 0, 8}));
      EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 21, bytes.begin() + 29),
                (std::vector<std::uint8_t>{0xB6, 0xCC, 0xD0, 0xC5, 0x2E, 0x73, 0x6D, 0x69}));
    } else {
      // The status code for Read, then the single zero byte of an empty name.
      EXPECT_EQ(firstRecord, (std::vector<std::uint8_t>{3, 0, 0, 0, 0}));
    }
    SmsListFile file;
    ASSERT_TRUE(ReadSmsListFile(bytes, file));
    ASSERT_EQ(file.messages.size(), 2u);
    EXPECT_EQ(file.messages[0].name, source == 0 ? "短信.smi" : "");
    EXPECT_EQ(file.messages[0].number, "+8613912345678");
    EXPECT_EQ(file.messages[0].JoinedText(), "你好 world");
    EXPECT_EQ(file.messages[0].time, t);
    EXPECT_EQ(file.messages[0].status, SmsStatus::Read);
    // In a list of PDUs a record with this status would be skipped.
    EXPECT_EQ(file.messages[1].status, SmsStatus::Unknown);  // kept in a field list
    EXPECT_EQ(file.messages[1].reference, 7);
    EXPECT_FALSE(file.messages[1].time.IsSet());
    // Written again, a field list stays a field list with the same bytes.
    EXPECT_EQ(WriteSmsListFile(file.messages, source), bytes);
  }
}

TEST(SmsListFileTest, StatusCodes) {
  // Status going in, code in the file, status coming back. The way back is not exact: 6 shares
  // code 6 with 5 and returns as 5, and the unlisted 9 is written as 7 and returns as 0.
  struct {
    int status;
    std::uint32_t code;
    int back;
  } cases[] = {{1, 2, 1}, {2, 4, 2}, {3, 3, 3}, {4, 5, 4}, {5, 6, 5}, {6, 6, 5}, {0, 7, 0}, {9, 7, 0}};
  for (auto c : cases) {
    EXPECT_EQ(SmsStatusToFileCode(c.status), c.code);
    EXPECT_EQ(SmsStatusFromFileCode(c.code), c.back);
  }
  // Codes 0 and 1 are not among those written above, but reading accepts them as Read and Sent.
  EXPECT_EQ(SmsStatusFromFileCode(0), SmsStatus::Read);
  EXPECT_EQ(SmsStatusFromFileCode(1), SmsStatus::Sent);
}

// The second record has an unknown status and the third a PDU of only 2 bytes. Both are dropped on
// reading, and the last message keeps index 4 instead of moving up to 2.
TEST(SmsListFileTest, PduListSkipsRejectedRecordsAndKeepsPositions) {
  SmsMessage unknown = FromHex(kDeliver, SmsStatus::Read, 1);
  unknown.status = SmsStatus::Unknown;
  SmsMessage tiny = FromHex(kDeliver, SmsStatus::Read, 2);
  tiny.pdu.resize(2);
  std::vector<SmsMessage> list = {FromHex(kSubmit, SmsStatus::Sent, 1), unknown, tiny,
                                  FromHex(kDeliver, SmsStatus::Read, 4)};
  SmsListFile file;
  ASSERT_TRUE(ReadSmsListFile(WriteSmsListFile(list, 1), file));
  ASSERT_EQ(file.messages.size(), 2u);
  EXPECT_EQ(file.messages[0].index, 1);
  EXPECT_EQ(file.messages[1].index, 4);
}

TEST(SmsListFileTest, NamedRecordsOfVersion3AreSiemensFiles) {
  // Such a file starts with six bytes of its own, and the bare PDU follows. The whole content,
  // these bytes included, is kept in pdu, as the check further down shows.
  std::vector<std::uint8_t> content = {0x0B, 0x0B, 0, 0, 0, 0};
  SmsMessage deliver = FromHex(kDeliver, SmsStatus::Read, 1);
  content.insert(content.end(), deliver.pdu.begin(), deliver.pdu.end());
  SmsMessage msg;
  ASSERT_TRUE(msg.FromBytes(content, SmsStatus::Sent, SmsLayout::SiemensFile));
  msg.name = "1.smi";
  msg.fileTime.year = 9;
  msg.fileTime.month = 12;
  msg.fileTime.day = 1;
  std::vector<SmsMessage> list = {msg};
  SmsListFile file;
  ASSERT_TRUE(ReadSmsListFile(WriteSmsListFile(list, 0), file));
  ASSERT_EQ(file.messages.size(), 1u);
  EXPECT_EQ(file.messages[0].name, "1.smi");
  EXPECT_EQ(file.messages[0].fileTime, msg.fileTime);
  EXPECT_EQ(file.messages[0].JoinedText(), "Hi");
  EXPECT_EQ(file.messages[0].pdu, content);

  // A named record whose name is empty would be saved back without its mark and read as
  // another message: it is left out, and the records after it keep their positions.
  std::vector<std::uint8_t> bytes = WriteSmsListFile(std::vector<SmsMessage>{msg, msg}, 0);
  // The tail of the first record's fixed part: the 32-bit mark for a name, the name's length 5 and
  // its letters. The search stops at the first of the two equal records.
  const std::vector<std::uint8_t> named = {1, 0, 0, 0, 5, '1', '.', 's', 'm', 'i'};
  auto at = std::search(bytes.begin(), bytes.end(), named.begin(), named.end());
  ASSERT_NE(at, bytes.end());
  at[4] = 0;                   // the name's length
  // The five letters go together with the length, so everything behind them still lines up and
  // only the name is empty.
  at = bytes.erase(at + 5, at + 10);
  ASSERT_TRUE(ReadSmsListFile(bytes, file));
  ASSERT_EQ(file.messages.size(), 1u);
  // The second record is the one left, and its index still counts the one dropped.
  EXPECT_EQ(file.messages[0].index, 2);
  EXPECT_EQ(file.messages[0].name, "1.smi");
}

TEST(SmsListFileTest, NamedBarePdusOfVersion2KeepTheirTextWhenSavedAgain) {
  // A version 2 record names a file but holds a bare PDU. Saved again (as version 3) it goes
  // without the name, since a named version 3 record is a message file's content.
  SmsMessage deliver = FromHex(kDeliver, SmsStatus::Read, 1);
  // Header with version 2, source 0 and count 1, then the record: status code 3, the mark for a
  // name, the length 5 and the name.
  std::vector<std::uint8_t> bytes = {'F', 'S', 'M', 'L', 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0,
                                     3, 0, 0, 0, 1, 0, 0, 0, 5, '1', '.', 's', 'm', 'o'};
  bytes.insert(bytes.end(), 16, 0);  // the file time
  // The length is a 32-bit number, low byte first; the PDU has 19 bytes, so the other three are
  // zero.
  bytes.insert(bytes.end(), {static_cast<std::uint8_t>(deliver.pdu.size()), 0, 0, 0});
  bytes.insert(bytes.end(), deliver.pdu.begin(), deliver.pdu.end());
  SmsListFile file;
  ASSERT_TRUE(ReadSmsListFile(bytes, file));
  ASSERT_EQ(file.messages.size(), 1u);
  EXPECT_EQ(file.messages[0].name, "1.smo");
  EXPECT_EQ(file.messages[0].JoinedText(), "Hi");

  SmsListFile again;
  ASSERT_TRUE(ReadSmsListFile(WriteSmsListFile(file.messages, 0), again));
  EXPECT_EQ(again.version, kSmsListVersionPdu);
  ASSERT_EQ(again.messages.size(), 1u);
  EXPECT_EQ(again.messages[0].JoinedText(), "Hi");
  EXPECT_EQ(again.messages[0].pdu, deliver.pdu);
  // The name is gone after saving, but text and PDU are the same as before.
  EXPECT_EQ(again.messages[0].name, "");
}

// The length prefix grows at two borders. Up to 254 it is one byte; from 255 to 65533 it is FF and
// 16 bits, low byte first, so 300, or 012C in hex, gives FF 2C 01; from 65534 on it is FF FF FF
// and 32 bits.
TEST(SmsListFileTest, LongStringsUseTheWidePrefixes) {
  struct {
    std::size_t length;
    std::vector<std::uint8_t> prefix;
  } cases[] = {{254, {254}},
               {255, {0xFF, 0xFF, 0x00}},
               {300, {0xFF, 0x2C, 0x01}},
               {65533, {0xFF, 0xFD, 0xFF}},
               {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}}};
  for (const auto& c : cases) {
    SmsMessage msg;
    msg.FromFields(SmsStatus::Read, "", "", std::string(c.length, 'x'), SmsTime{}, 0);
    std::vector<SmsMessage> list = {msg};
    auto bytes = WriteSmsListFile(list, 1);
    // status(4) + empty string + empty number, then the text's prefix.
    std::size_t at = 16 + 4 + 1 + 1;
    // Makes sure the prefix and at least one byte of text are there before the prefix is cut out.
    ASSERT_GT(bytes.size(), at + c.prefix.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + c.prefix.size()),
              c.prefix)
        << c.length;
    SmsListFile file;
    ASSERT_TRUE(ReadSmsListFile(bytes, file));
    EXPECT_EQ(file.messages[0].JoinedText().size(), c.length);
  }
}

TEST(SmsListFileTest, BadFilesFailWhole) {
  std::vector<SmsMessage> list = {FromHex(kDeliver, SmsStatus::Read, 1),
                                  FromHex(kSubmit, SmsStatus::Sent, 2)};
  auto good = WriteSmsListFile(list, 1);
  SmsListFile file;
  // Every truncation fails and leaves no messages.
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + n);
    EXPECT_FALSE(ReadSmsListFile(cut, file)) << n;
    EXPECT_TRUE(file.messages.empty());
  }
  auto wrongVersion = good;
  // Byte 7 is the one that tells versions 1, 2 and 3 apart.
  wrongVersion[7] = 4;
  EXPECT_FALSE(ReadSmsListFile(wrongVersion, file));
  // A count far beyond the data fails without trying to hold it.
  auto hugeCount = good;
  // Bytes 12 to 15 hold the record count.
  hugeCount[12] = hugeCount[13] = hugeCount[14] = hugeCount[15] = 0xFF;
  EXPECT_FALSE(ReadSmsListFile(hugeCount, file));
  // A PDU length beyond the data.
  auto hugeLength = good;
  // Bytes 24 to 27 hold the first PDU's length, low byte first, so this raises it from 19 to
  // 7F000013 in hex.
  hugeLength[27] = 0x7F;
  EXPECT_FALSE(ReadSmsListFile(hugeLength, file));
  // A string with a 32-bit length beyond the data.
  std::vector<std::uint8_t> v1 = {'F', 'S', 'M', 'L', 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0,
                                  3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  // After the status comes a string with the longest kind of prefix and a length of 7FFFFFFF in
  // hex, with no data behind it.
  EXPECT_FALSE(ReadSmsListFile(v1, file));
  EXPECT_FALSE(ReadSmsListFile(Bytes("FSMX"), file));
  EXPECT_FALSE(IsSmsListFile(Bytes("\x0B\x0B\x00")));
  // The size is given so that the zero byte belongs to the string; a plain literal would stop
  // before it.
  EXPECT_TRUE(IsSiemensMessageFile(Bytes(std::string("\x0B\x0B\x00", 3))));
}

// Gives each test a directory named after the process and the test, so that tests running side by
// side do not share files, and removes it with its content afterwards.
class SiemensFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("phonaria-smi-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The stream lives only for this statement, so the file is closed and complete when the reader
    // opens it.
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path dir_;
};

TEST_F(SiemensFileTest, ReadsFilesWithNameAndTime) {
  std::vector<std::uint8_t> content = {0x0B, 0x0B, 0, 0, 0, 0};
  SmsMessage deliver = FromHex(kDeliver, SmsStatus::Read, 1);
  content.insert(content.end(), deliver.pdu.begin(), deliver.pdu.end());
  Write("a.smi", content);
  // Two bytes are too few for a message: the file opens, but its content is Rejected, which is
  // kept apart from OpenFailed.
  Write("short.smo", {0x0B, 0x0B});
  SmsMessage msg;
  // Opened as outgoing, the DELIVER inside makes it Read.
  ASSERT_EQ(ReadSiemensMessageFile(dir_, "a.smi", false, msg), SiemensFileResult::Ok);
  EXPECT_EQ(msg.status, SmsStatus::Read);
  EXPECT_EQ(msg.name, "a.smi");
  EXPECT_TRUE(msg.fileTime.IsSet());
  // The file time carries a two-digit year.
  EXPECT_LT(msg.fileTime.year, 100);
  EXPECT_EQ(msg.JoinedText(), "Hi");
  EXPECT_EQ(ReadSiemensMessageFile(dir_, "short.smo", false, msg), SiemensFileResult::Rejected);
  EXPECT_EQ(ReadSiemensMessageFile(dir_, "missing.smo", false, msg), SiemensFileResult::OpenFailed);
  // A name that leads out of the directory gives the same result as a missing file.
  EXPECT_EQ(ReadSiemensMessageFile(dir_, "../a.smi", false, msg), SiemensFileResult::OpenFailed);
  EXPECT_EQ(ReadSiemensMessageFile(dir_, "..", false, msg), SiemensFileResult::OpenFailed);
}

}  // namespace
}  // namespace phonaria
