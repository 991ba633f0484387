// Cross-checks the PDU codec with gammu's encoder (its dummy driver needs no
// phone): every PDU gammu makes decodes to the number and text it was given,
// and for the options both sides share our SUBMIT octets equal gammu's.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/sms_pdu.h"
#include "tests/support/run_program.h"

namespace phonaria {
namespace {

// Two upper-case digits for each byte, high half first, so that our octets can be compared with
// gammu's output as text.
std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

class GammuPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::RequireProgram("gammu"));
    dir_ = std::filesystem::temp_directory_path() / ("phonaria-gammu-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "dummy");
    // gammu gets a configuration of its own, with the dummy model and a device directory below
    // dir_, so the user's settings play no part.
    std::ofstream(dir_ / "gammurc") << "[gammu]\ndevice = " << (dir_ / "dummy").string()
                                    << "\nconnection = none\nmodel = dummy\n";
  }
  void TearDown() override {
    // TearDown also runs when the check for gammu failed in SetUp; dir_ is then still empty and
    // there is nothing to remove.
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The "Whole PDU" lines gammu prints for one text.
  std::vector<std::string> GammuPdus(const std::string& number, const std::string& text,
                                     std::vector<std::string> options) {
    std::vector<std::string> argv = {"gammu", "-c", (dir_ / "gammurc").string(), "displaysms",
                                     "TEXT", number};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("-textutf8");
    argv.push_back(text);
    std::string out;
    // gammu's output is parsed by its English labels.
    EXPECT_EQ(test::RunProgram(argv, &out, {.c_locale = true}), 0) << text;
    std::vector<std::string> pdus;
    std::size_t pos = 0;
    const std::string key = "Whole PDU";
    // Takes what stands between the colon and the end of the line, without leading blanks, and
    // searches on from that line end. A long text gives several such lines, kept in the order
    // printed.
    while ((pos = out.find(key, pos)) != std::string::npos) {
      std::size_t colon = out.find(':', pos);
      std::size_t end = out.find('\n', colon);
      std::string hex = out.substr(colon + 1, end - colon - 1);
      hex.erase(0, hex.find_first_not_of(' '));
      pdus.push_back(hex);
      pos = end;
    }
    return pdus;
  }

  std::filesystem::path dir_;
};

// Covers a number with and without plus, characters from the GSM extension table, Unicode text,
// and texts too long for one PDU. The 300 letters need two parts, since a part with a
// concatenation header holds 153 seven-bit characters.
TEST_F(GammuPeerTest, OurDecoderReadsGammuPdus) {
  struct {
    std::string number;
    std::string text;
    std::vector<std::string> options;
    std::string expectedNumber;
  } cases[] = {
      {"+8613912345678", "Hello world", {}, "+8613912345678"},
      {"10086", "a^b$_~\\@x end", {"-report"}, "10086"},
      {"+12345", "你好，世界", {"-unicode"}, "+12345"},
      {"+12345", std::string(300, 'q'), {"-autolen", "400"}, "+12345"},
      {"12345", std::string(50, 'x') + "中文" + std::string(60, 'y'), {"-unicode", "-autolen", "400"},
       "12345"},
  };
  for (const auto& c : cases) {
    auto pdus = GammuPdus(c.number, c.text, c.options);
    ASSERT_FALSE(pdus.empty()) << c.text;
    std::string joined;
    for (std::size_t i = 0; i < pdus.size(); ++i) {
      SmsMessage msg;
      ASSERT_TRUE(msg.FromHex(pdus[i], SmsStatus::Read, 1));
      // FromHex was told Read, but the PDU is an outgoing one and its type decides the status.
      EXPECT_EQ(msg.status, SmsStatus::Sent);
      EXPECT_EQ(msg.number, c.expectedNumber);
      ASSERT_EQ(msg.parts.size(), 1u);
      joined += msg.parts[0].text;
      // A split text must carry exactly one header element in each part, which agrees with the
      // number of PDUs and with the place of this one, counted from 1. The joined parts then have
      // to give the whole text again.
      if (pdus.size() > 1) {
        auto elements = msg.ListUdhElements(0);
        ASSERT_EQ(elements.size(), 1u) << pdus[i];
        EXPECT_EQ(elements[0].id, 0u);
        EXPECT_EQ(elements[0].b, pdus.size());
        EXPECT_EQ(elements[0].c, i + 1);
      }
    }
    EXPECT_EQ(joined, c.text);
  }
}

TEST_F(GammuPeerTest, OurSubmitOctetsEqualGammus) {
  struct {
    std::string text;
    bool report;
    // The encoder's own validity number: 0 pairs with gammu's HOUR, 2 with DAY, 3 with WEEK, and 4
    // with no validity option.
    int validity;
    std::vector<std::string> options;
  } cases[] = {
      {"Hi", false, 4, {}},
      {"The quick brown fox jumps over the lazy dog 0123456789 @$_", true, 0, {"-report", "-validity", "HOUR"}},
      {"x^y\\z~", false, 3, {"-validity", "WEEK"}},
      {"你好 there", false, 2, {"-unicode", "-validity", "DAY"}},
  };
  for (const auto& c : cases) {
    auto pdus = GammuPdus("+8613912345678", c.text, c.options);
    ASSERT_EQ(pdus.size(), 1u) << c.text;
    ASSERT_EQ(pdus[0].substr(0, 4), "0181");  // gammu's empty service-centre field
    // For seven-bit text the encoder expects the output of TextToGsm, otherwise the UTF-8 text as
    // it is.
    bool sevenBit = IsSevenBitText(c.text);
    std::string ours = ToHex(EncodeSmsSubmit("+8613912345678", sevenBit ? TextToGsm(c.text) : c.text,
                                             c.report, c.validity, sevenBit, false));
    // The two sides write an empty service centre differently, 00 here and 0181 there. Each is
    // checked and cut off, so the comparison starts at the first octet of the SUBMIT itself.
    ASSERT_EQ(ours.substr(0, 2), "00");
    EXPECT_EQ(ours.substr(2), pdus[0].substr(4)) << c.text;
  }
}

}  // namespace
}  // namespace phonaria
