// Real clients written for real Siemens phones, run against the simulator: obexftp over BFB, gammu over AT.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/sim/sim_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/file_text.h"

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

using phonaria::test::ReadAll;

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The folder listing obexftp prints, from its XML declaration to its end.
std::string ListingIn(const std::string& output) {
  size_t start = output.find("<?xml"), end = output.find("</folder-listing>");
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  return output.substr(start, end + std::string("</folder-listing>").size() - start);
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
  // A copy of test-small with room for large files and a dozen long-named files in eBook, so
  // that the eBook listing is well over the 450 bytes obexftp once gave up at.
  std::string RoomyImage() {
    fs::path image = dir_ / "image";
    fs::copy(ImageDir("test-small"), image, fs::copy_options::recursive);
    // A later key wins over the image's own.
    WriteFile(image / "phone.ini", ReadAll(image / "phone.ini") + "\nmemory_total = 4194304\n");
    for (int i = 0; i < 12; ++i)
      WriteFile(image / "files/eBook" / ("chapter-" + std::to_string(10 + i) + "-of-a-long-book.txt"), "text");
    return image.string();
  }
  // Checks the eBook listing of RoomyImage through obexftp.
  void ExpectLongListing(const std::string& dev) {
    std::string out;
    Shell("obexftp -t " + dev + " -l /eBook", &out);
    std::string listing = ListingIn(out);
    EXPECT_GT(listing.size(), 450u) << out;
    for (int i = 0; i < 12; ++i)
      EXPECT_NE(listing.find("<file name=\"chapter-" + std::to_string(10 + i) + "-of-a-long-book.txt\" size=\"4\""),
                std::string::npos)
          << out;
  }
  // Puts `bytes` as /eBook/NAME with obexftp and gets it back under another local name.
  std::string RoundTrip(const std::string& dev, const std::string& name, const std::string& bytes) {
    WriteFile(dir_ / name, bytes);
    std::string out;
    Shell("obexftp -t " + dev + " -c /eBook -p " + Quote(name), &out, dir_.string());
    fs::path back = dir_ / (name + ".back");
    Shell("obexftp -t " + dev + " -c /eBook -o " + Quote(back.string()) + " -g " + Quote(name), &out);
    return ReadAll(back);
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
  // Its answers span several packets and are each longer than 450 bytes.
  fs::path back = dir_ / "big.back";
  Shell("obexftp -t " + dev + " -c /eBook -o " + Quote(back.string()) + " -g big.bin", &out);
  EXPECT_EQ(ReadAll(back), ReadAll(big)) << out;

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

TEST_F(PeerTest, ObexftpRoundTripsA256KiBFileAndReadsALongListing) {
  ASSERT_TRUE(RequireProgram("obexftp"));
  ASSERT_TRUE(RequireProgram("timeout"));
  phonesim::Options o;
  o.image_dir = RoomyImage();
  std::string error;
  auto phone = phonesim::Phone::Start(o, &error);
  ASSERT_TRUE(phone) << error;
  std::string dev = Quote(phone->device_path());
  ExpectLongListing(dev);
  const std::string bytes = RandomBytes(256 * 1024, 18);
  EXPECT_TRUE(RoundTrip(dev, "random.bin", bytes) == bytes);
}

// obexftp repeats the tail of every request in further frames, about 32 times the packet's
// bytes for a put: at its 57600 baud a 256 KiB put would take some 25 minutes, so the throttled
// line gets a 64 KiB get and a 2 KiB round trip.
TEST_F(PeerTest, ObexftpGetsPutsAndListsOnTheThrottledLine) {
  ASSERT_TRUE(RequireProgram("obexftp"));
  ASSERT_TRUE(RequireProgram("timeout"));
  phonesim::Options o;
  o.image_dir = RoomyImage();
  o.throttle = true;
  const std::string stored = RandomBytes(64 * 1024, 55);
  WriteFile(fs::path(o.image_dir) / "files/eBook/stored.bin", stored);
  std::string error;
  auto phone = phonesim::Phone::Start(o, &error);
  ASSERT_TRUE(phone) << error;
  std::string dev = Quote(phone->device_path()), out;
  ExpectLongListing(dev);
  fs::path got = dir_ / "stored.got";
  Shell("obexftp -t " + dev + " -c /eBook -o " + Quote(got.string()) + " -g stored.bin", &out);
  EXPECT_TRUE(ReadAll(got) == stored) << out;
  const std::string bytes = RandomBytes(2 * 1024, 2);
  EXPECT_TRUE(RoundTrip(dev, "small.bin", bytes) == bytes);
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
