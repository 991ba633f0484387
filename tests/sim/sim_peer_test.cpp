// Real clients written for real Siemens phones, run against the simulator: obexftp over BFB, gammu over AT.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/sim/sim_harness.h"
#include "tests/support/run_program.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;

using phonaria::test::RequireProgram;

std::string Quote(const std::string& s) { return phonaria::test::ShellQuote(s); }

// Runs a shell command with a time limit; returns its exit status and output (both streams).
int Shell(const std::string& command, std::string* output, const std::string& cwd = "") {
  return phonaria::test::RunShell((cwd.empty() ? "" : "cd " + Quote(cwd) + " && ") + "timeout 120 " + command + " 2>&1",
                                  output);
}

class PeerTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("simpeer_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(PeerTest, ObexftpListsGetsPutsDeletesRenamesAndShowsMemory) {
  ASSERT_TRUE(RequireProgram("obexftp"));
  ASSERT_TRUE(RequireProgram("timeout"));
  Running r = Start();
  ASSERT_TRUE(r.phone);
  r.host.reset();
  std::string dev = Quote(r.phone->device_path()), out;
  Shell("obexftp -t " + dev + " -l /", &out);
  EXPECT_NE(out.find("<folder name=\"Bitmap\""), std::string::npos) << out;

  fs::path local = dir_ / "a.bmp";
  // obexftp takes -o before the -g it names.
  Shell("obexftp -t " + dev + " -c /Bitmap -o " + Quote(local.string()) + " -g a.bmp", &out);
  std::ifstream original(ImageDir("test-small") + "/files/Bitmap/a.bmp", std::ios::binary);
  std::stringstream want, got;
  want << original.rdbuf();
  std::ifstream fetched(local, std::ios::binary);
  got << fetched.rdbuf();
  EXPECT_FALSE(want.str().empty());
  EXPECT_EQ(got.str(), want.str()) << out;

  fs::path big = dir_ / "big.bin";
  {
    std::ofstream o(big, std::ios::binary);
    for (int i = 0; i < 5000; ++i) o.put(static_cast<char>(i * 31));
  }
  Shell("obexftp -t " + dev + " -c /eBook -p big.bin", &out, dir_.string());
  Shell("obexftp -t " + dev + " -l /eBook", &out);
  EXPECT_NE(out.find("<file name=\"big.bin\" size=\"5000\""), std::string::npos) << out;

  Shell("obexftp -t " + dev + " -m /eBook/big.bin /eBook/moved.bin", &out);
  Shell("obexftp -t " + dev + " -l /eBook", &out);
  EXPECT_NE(out.find("<file name=\"moved.bin\" size=\"5000\""), std::string::npos) << out;
  EXPECT_EQ(out.find("big.bin"), std::string::npos) << out;

  Shell("obexftp -t " + dev + " -c /eBook -k moved.bin", &out);
  Shell("obexftp -t " + dev + " -l /eBook", &out);
  EXPECT_EQ(out.find("moved.bin"), std::string::npos) << out;

  Shell("obexftp -t " + dev + " -x", &out);
  EXPECT_NE(out.find("Got info 65536"), std::string::npos) << out;
}

TEST_F(PeerTest, GammuIdentifiesReadsPhonebooksAndListsMessages) {
  ASSERT_TRUE(RequireProgram("gammu"));
  ASSERT_TRUE(RequireProgram("timeout"));
  Running r = Start();
  ASSERT_TRUE(r.phone);
  r.host.reset();
  fs::path rc = dir_ / "gammurc";
  {
    std::ofstream o(rc);
    o << "[gammu]\ndevice = " << r.phone->device_path() << "\nconnection = at115200\n";
  }
  std::string gammu = "gammu -c " + Quote(rc.string()) + " ", out;
  Shell(gammu + "identify", &out);
  EXPECT_NE(out.find("S55"), std::string::npos) << out;
  EXPECT_NE(out.find("350123456789012"), std::string::npos) << out;
  Shell(gammu + "getallmemory SM", &out);
  EXPECT_NE(out.find("\"张三\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"+8613912345678\""), std::string::npos) << out;
  // The phone's address book: the vCards it keeps, read as numbered objects.
  Shell(gammu + "getallmemory ME", &out);
  EXPECT_NE(out.find("\"张三\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"123456\""), std::string::npos) << out;
  Shell(gammu + "getallsms", &out);
  EXPECT_NE(out.find("你好"), std::string::npos) << out;
  EXPECT_NE(out.find("hello"), std::string::npos) << out;
  EXPECT_NE(out.find("draft"), std::string::npos) << out;
}

}  // namespace
}  // namespace simtest
