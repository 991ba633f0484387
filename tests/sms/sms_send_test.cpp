// Sending a composed message over the real serial path against the simulated phone: the
// order of pieces and recipients, what the PDUs carry, a bad recipient, and the end texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_frame.h"
#include "formats/sms_pdu.h"
#include "pages/sms/compose_text.h"
#include "pages/sms/sms_send.h"
#include "pages/sms/sms_tasks.h"
#include "phone/phone_link.h"
#include "sim/embedded.h"
#include "tests/support/sim_image.h"

namespace phonaria {
namespace {

namespace fs = std::filesystem;

// One message as it crossed the wire, with the fields the tests compare already taken out of the
// PDU.
struct Sent {
  std::string command;  // "AT+CMGS=" or "AT+CMGW="
  std::string number;
  int data_length = 0;  // TP-UDL: septets or octets
  std::vector<std::uint8_t> pdu;
};

// The messages the program wrote to the phone, read back from phonesim's transcript.
std::vector<Sent> SentMessages(const fs::path& transcript) {
  // The bytes of all lines going to the phone are first joined into one string, because a command
  // or PDU may be spread over several transcript lines.
  std::ifstream in(transcript);
  std::string line, wire;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string time, direction;
    fields >> time >> direction;
    // Lines with any other direction are skipped, so echoes and answers from the phone cannot be
    // counted as sent messages.
    if (direction != "<") continue;
    std::string hex;
    while (fields >> hex && hex != "|" && hex.size() == 2) wire += static_cast<char>(std::stoi(hex, nullptr, 16));
  }
  std::vector<Sent> sent;
  for (std::size_t at = wire.find("AT+CMG"); at != std::string::npos; at = wire.find("AT+CMG", at + 1)) {
    const std::string command = wire.substr(at, 8);
    // Other commands share the "AT+CMG" beginning; only sending and writing are followed by a PDU.
    if (command != "AT+CMGS=" && command != "AT+CMGW=") continue;
    // The PDU's hex digits start after the carriage return that ends the command line and run up
    // to the Ctrl-Z that ends the input.
    const std::size_t start = wire.find('\r', at) + 1;
    const std::size_t end = wire.find('\x1A', start);
    Sent s;
    s.command = command;
    for (std::size_t i = start; i + 1 < end; i += 2) s.pdu.push_back(static_cast<std::uint8_t>(std::stoi(wire.substr(i, 2), nullptr, 16)));
    // 00 (no centre), first octet, reference, address length in digits, type, digits...
    const std::size_t digits = s.pdu.at(3);
    // Two digits share an octet, rounded up: 11 digits take 6 octets and 7 digits take 4.
    const std::size_t address_octets = (digits + 1) / 2;
    // An odd number of digits leaves a filler in the last octet, which the cut to the digit count
    // removes.
    s.number = DecodeSemiOctets(std::span(s.pdu).subspan(5, address_octets)).substr(0, digits);
    // Five octets come before the address, so for an 11-digit number this is 11 and the data
    // length is read at 14.
    const std::size_t after_address = 5 + address_octets;
    // protocol id, coding, validity (relative: one octet), then the data length
    s.data_length = s.pdu.at(after_address + 3);
    sent.push_back(std::move(s));
  }
  return sent;
}

class SmsSendTest : public test::PhoneOnImageCopyTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseImageCopy("sms-send", "test-sms"));
    phonesim::Options options;
    // The path must be set before the phone starts, since the transcript is the tests' only view
    // of the PDUs.
    options.transcript_path = (dir_ / "transcript.txt").string();
    ASSERT_TRUE(StartPhoneOnCopy(options));
  }

  // Only one number has a name in this lookup, so both named and unnamed recipients can be sent
  // to.
  SendReport Send(ComposedMessage message) {
    return SendMessages(link_, message, [](std::string_view number) -> std::optional<std::string> {
      if (number == "13912345678") return "张三";
      return std::nullopt;
    });
  }

  // Stops the phone before reading, so that the transcript is complete. Call it after the last
  // Send, as the link has no phone to talk to afterwards.
  std::vector<Sent> Transcript() {
    StopPhone();
    return SentMessages(dir_ / "transcript.txt");
  }

  MainFrame frame_;
};

TEST_F(SmsSendTest, EachPieceGoesToEveryRecipientBeforeTheNext) {
  ComposedMessage message;
  message.text.clear();
  // With a limit of 70, these 75 characters split into 70 and 5. Two pieces for two recipients
  // make the four messages expected below.
  for (int i = 0; i < 75; ++i) message.text += "中";
  // The semicolon at the end must not add an empty recipient, which would raise the counts.
  message.recipients = "13912345678; 5550001;";
  message.action = StoreMode::kSend;
  const SendReport report = Send(message);
  EXPECT_EQ(report.succeeded, 4);
  EXPECT_EQ(report.failed, 0);
  EXPECT_FALSE(report.stored);
  // The text describes the last step, the second piece to the second recipient.
  EXPECT_EQ(report.text, "发送短消息(2/2) 5550001...成功");
  const std::vector<Sent> sent = Transcript();
  ASSERT_EQ(sent.size(), 4u);
  // The lengths 140 and 10 add up to exactly 75 * 2 octets, so the pieces carry no user-data
  // header.
  const std::vector<std::pair<std::string, int>> expected = {
      {"13912345678", 140}, {"5550001", 140}, {"13912345678", 10}, {"5550001", 10}};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].command, "AT+CMGS=");
    EXPECT_EQ(sent[i].number, expected[i].first) << i;
    EXPECT_EQ(sent[i].data_length, expected[i].second) << i;  // UCS-2 octets: 70 and 5 characters
  }
}

TEST_F(SmsSendTest, TheCounterAgreesWithTheSentLength) {
  const std::vector<std::string> texts = {"a^b", "你好", WithCrLf("a\nb"), std::string(158, 'x') + "~~"};
  for (const std::string& text : texts) {
    ComposedMessage message;
    message.text = text;
    message.recipients = "5550001";
    message.action = StoreMode::kSend;
    EXPECT_EQ(Send(message).failed, 0) << text;
  }
  const std::vector<Sent> sent = Transcript();
  // Four texts give five messages, because the last one counts 158 + 2 * 2 = 162 and does not fit
  // into 160.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].data_length, CountMessage("a^b").length);                 // septets
  EXPECT_EQ(sent[1].data_length, 2 * CountMessage("你好").length);            // octets
  EXPECT_EQ(sent[2].data_length, CountMessage("a\r\nb").length);              // 4
  // Only the sum is compared, so the test does not fix where the text is split.
  EXPECT_EQ(sent[3].data_length + sent[4].data_length, CountMessage(texts[3]).length);
}

TEST_F(SmsSendTest, ABadRecipientFailsAloneAndTheEndTextCounts) {
  ComposedMessage message;
  message.text = "hello";
  // The bad number stands in the middle to show that the recipient after it is still served.
  message.recipients = "5550001; 12ab; 5550002";
  message.action = StoreMode::kWrite;
  const SendReport report = Send(message);
  EXPECT_EQ(report.succeeded, 2);
  EXPECT_EQ(report.failed, 1);
  EXPECT_TRUE(report.stored);
  // The name and step are those of the last recipient, while the counts cover the whole run.
  EXPECT_EQ(report.text, "保存短消息(1/1) 5550002...成功2条, 失败1条");
  EXPECT_EQ(frame_.StatusText(), report.text);

  message.recipients = "12ab";
  // When nothing succeeds the text ends in plain failure, without counts.
  EXPECT_EQ(Send(message).text, "保存短消息(1/1) 12ab...失败");

  const std::vector<Sent> sent = Transcript();
  ASSERT_EQ(sent.size(), 2u);  // the bad number never reached the phone
  EXPECT_EQ(sent[0].command, "AT+CMGW=");
  EXPECT_EQ(sent[0].number, "5550001");
  EXPECT_EQ(sent[1].number, "5550002");
}

TEST_F(SmsSendTest, StoredMessagesAreInTheStorageReadAgain) {
  // The storage already holds messages, so the test compares sizes instead of expecting a fixed
  // number.
  const std::size_t before = ReadStorage(link_, true).size();
  ComposedMessage message;
  message.text = "stored and sent";
  message.recipients = "5550001";
  message.action = StoreMode::kWriteThenSend;
  const SendReport report = Send(message);
  EXPECT_TRUE(report.stored);
  EXPECT_EQ(report.text, "保存并发送短消息(1/1) 5550001...成功");
  const SmsList after = ReadStorage(link_, true);
  // Writing and then sending must leave exactly one stored copy.
  ASSERT_EQ(after.size(), before + 1);
  bool found = false;
  // The slot chosen by the phone is not known, so the message is looked up by its text.
  for (const SmsMessage& m : after.messages()) found = found || m.JoinedText() == "stored and sent";
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace phonaria
