// phonaria-tool's text format commands, run as a user runs them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "formats/sms_list_file.h"
#include "formats/sms_pdu.h"
#include "tests/support/run_program.h"

namespace phonaria {
namespace {

// Gives each test the path of the built tool and a scratch directory of its own. The tests start
// the real program and judge it by exit code and output, so argument parsing is covered along with
// the formats.
class TextToolTest : public ::testing::Test {
 protected:
  // A failed assertion here leaves SetUp before dir_ is assigned, and the test body is then
  // skipped.
  void SetUp() override {
    // The build tree: from the environment, else two levels above this test.
    const char* bin = std::getenv("PHONARIA_BINARY_DIR");
    std::filesystem::path root =
        bin != nullptr ? std::filesystem::path(bin)
                       : std::filesystem::canonical("/proc/self/exe").parent_path() / ".." / "..";
    tool_ = root / "tools/phonaria-tool/phonaria-tool";
    ASSERT_TRUE(test::RequireProgram(tool_.string()));
    // Process id plus test name keeps tests that run at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("phonaria-tool-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when dir_ is still empty and there is nothing to
    // remove.
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Takes args by value because the program path is inserted in front. The result is 0 on success;
  // callers clear out between runs so that no check sees earlier output.
  int Tool(std::vector<std::string> args, std::string& out) {
    args.insert(args.begin(), tool_.string());
    return test::RunProgram(args, &out);
  }
  std::filesystem::path tool_;
  std::filesystem::path dir_;
};

TEST_F(TextToolTest, EncodesOnePduPerPiece) {
  std::string out;
  ASSERT_EQ(Tool({"pdu", "encode", "--number", "+12345", "--text", "Hi", "--report", "--validity", "2"},
                 out),
            0);
  EXPECT_EQ(out, "00310005912143F50000A702C834\n");
  out.clear();
  // 161 letters exceed one message by one septet, so two PDUs are printed, one per line.
  ASSERT_EQ(Tool({"pdu", "encode", "--number", "1", "--text", std::string(161, 'a')}, out), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
  out.clear();
  // A number with characters other than digits has to fail instead of reaching the PDU.
  EXPECT_NE(Tool({"pdu", "encode", "--number", "1;AT", "--text", "x"}, out), 0);
}

TEST_F(TextToolTest, DecodesAPdu) {
  std::string out;
  ASSERT_EQ(Tool({"pdu", "decode", "000405912143F500009090822103002302C834"}, out), 0);
  auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["number"], "+12345");
  EXPECT_EQ(j["time"], "09-09-28 12:30:00");
  EXPECT_EQ(j["reference"], 0);
  // No status is given on the command line, so the tool treats a DELIVER as read.
  EXPECT_EQ(j["statusName"], "已读");
  ASSERT_EQ(j["parts"].size(), 1u);
  EXPECT_EQ(j["parts"][0]["text"], "Hi");
  out.clear();
  EXPECT_NE(Tool({"pdu", "decode", "xyz"}, out), 0);
}

TEST_F(TextToolTest, ReadsFiles) {
  SmsMessage msg;
  ASSERT_TRUE(msg.FromHex("000405912143F500009090822103002302C834", SmsStatus::Unread, 4));
  std::vector<SmsMessage> list = {msg};
  auto sml = WriteSmsListFile(list, 1);
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before the tool opens it. Binary mode keeps the octets and line ends as written.
  std::ofstream(dir_ / "list.sml", std::ios::binary)
      .write(reinterpret_cast<const char*>(sml.data()), static_cast<std::streamsize>(sml.size()));
  std::ofstream(dir_ / "a.vcf", std::ios::binary)
      << "BEGIN:VCARD\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B\r\nTEL;CELL:139\r\nEND:VCARD\r\n";
  std::ofstream(dir_ / "b.vcs", std::ios::binary)
      << "BEGIN:VCALENDAR\r\nCATEGORIES:MEETING\r\nRRULE:W1 MO\r\nEND:VCALENDAR\r\n";
  // 姓名,移动电话,Nick / 张三,139,x in GBK
  std::ofstream(dir_ / "c.csv", std::ios::binary)
      << "\xD0\xD5\xC3\xFB,\xD2\xC6\xB6\xAF\xB5\xE7\xBB\xB0,Nick\r\xD5\xC5\xC8\xFD,139,x\r";
  // Five octets and nothing after them, to make the reader fail on content rather than on a
  // missing file.
  std::ofstream(dir_ / "bad.sml", std::ios::binary) << "FSML\x09";

  std::string out;
  ASSERT_EQ(Tool({"sms-file", "read", (dir_ / "list.sml").string()}, out), 0);
  auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["format"], "sml");
  ASSERT_EQ(j["messages"].size(), 1u);
  EXPECT_EQ(j["messages"][0]["status"], 1);  // unread
  // The message was loaded with index 4; the reader numbers entries by their place in the file
  // instead.
  EXPECT_EQ(j["messages"][0]["index"], 1);

  out.clear();
  ASSERT_EQ(Tool({"vcard", "read", (dir_ / "a.vcf").string()}, out), 0);
  j = nlohmann::json::parse(out);
  EXPECT_EQ(j["name"], "王");
  EXPECT_EQ(j["mobilePhone"], "139");

  out.clear();
  ASSERT_EQ(Tool({"vcal", "read", (dir_ / "b.vcs").string()}, out), 0);
  j = nlohmann::json::parse(out);
  EXPECT_EQ(j["categoryName"], "会议");
  EXPECT_EQ(j["weekdays"], nlohmann::json::array({"MO"}));

  out.clear();
  ASSERT_EQ(Tool({"csv", "read", (dir_ / "c.csv").string()}, out), 0);
  j = nlohmann::json::parse(out);
  // The unknown column "Nick" is listed by name and not counted, yet the record's other columns
  // are still read. The rows end in a bare CR.
  EXPECT_EQ(j["validFields"], 2);
  EXPECT_EQ(j["invalidNames"], nlohmann::json::array({"Nick"}));
  EXPECT_EQ(j["records"][0]["name"], "张三");

  out.clear();
  EXPECT_NE(Tool({"sms-file", "read", (dir_ / "bad.sml").string()}, out), 0);
  EXPECT_NE(Tool({"sms-file", "read", (dir_ / "missing.sml").string()}, out), 0);
}

}  // namespace
}  // namespace phonaria
