// The phonesim executable and the image life cycle: first output line, control socket, signals,
// symlink, persistence of changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/sim/sim_harness.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;

std::string Cmd(Host& host, const std::string& command) {
  host.Send(command);
  std::string text;
  // Stops at the first OK or ERROR, or after 100 reads of at most about 100 ms each, roughly ten
  // seconds. The command's echo is part of the result until ATE0 has been sent, so tests that
  // compare whole answers send that first.
  for (int i = 0; i < 100 && text.find("OK\r\n") == std::string::npos && text.find("ERROR\r\n") == std::string::npos; ++i)
    text += Text(host.ReadUntil("\r\n", 100));
  return text;
}

// Gives each test its own directory and, if Launch was used, a child process that TearDown ends
// and reaps. Tests that run the phone in-process leave `pid_` at -1 and `out_` null.
class ProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs and neighbouring tests apart.
    dir_ = fs::path(testing::TempDir()) / ("simproc_" + std::to_string(getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Starts the executable; returns the device path from its first line.
  std::string Launch(const std::vector<std::string>& args) {
    std::string exe = PHONESIM_EXE;
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      // _exit skips the exit handlers and stdio buffers copied from the test process, which exit
      // would run and flush a second time.
      _exit(127);
    }
    // With the parent's copy of the write end closed, fgets sees end of file if the child dies
    // before printing, rather than waiting forever.
    close(fds[1]);
    // Stays open until TearDown, because the child would get SIGPIPE if it wrote to its output
    // after the read end was gone.
    out_ = fdopen(fds[0], "r");
    char line[256] = {};
    if (!fgets(line, sizeof line, out_)) return "";
    std::string path = line;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
  }
  fs::path dir_;
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

std::string ControlLine(const std::string& socket_path, const std::string& line) {
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
  // The socket may not be listening yet, so connecting is retried for about two seconds (100 times
  // 20 ms).
  for (int i = 0; i < 100 && connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0; ++i) usleep(20000);
  std::string l = line + "\n";
  if (write(s, l.data(), l.size()) < 0) return "";
  char buf[64] = {};
  ssize_t n = read(s, buf, sizeof buf - 1);
  close(s);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

TEST_F(ProcessTest, ExecutableServesAndTakesFaultsWhileRunning) {
  std::string ctl = (dir_ / "ctl").string();
  std::string link = (dir_ / "phone").string();
  std::string dev = Launch({"--image", ImageDir("test-small"), "--control", ctl, "--link", link});
  ASSERT_EQ(dev.rfind("/dev/pts/", 0), 0u) << dev;
  EXPECT_EQ(fs::read_symlink(link).string(), dev);
  // Opening by the link instead of the device path shows that the link leads to a working phone.
  Host host(link);
  ASSERT_TRUE(host.ok());
  EXPECT_NE(Cmd(host, "AT+CGMI\r").find("SIEMENS"), std::string::npos);
  EXPECT_EQ(ControlLine(ctl, "fault error:+CGMI"), "ok\n");
  EXPECT_EQ(ControlLine(ctl, "fault nonsense"), "error\n");
  EXPECT_NE(Cmd(host, "AT+CGMI\r").find("ERROR"), std::string::npos);
  kill(pid_, SIGUSR2);  // clears the faults
  std::string answer;
  // A signal brings no reply, so the command is repeated until the fault is seen to be gone.
  for (int i = 0; i < 50 && answer.find("SIEMENS") == std::string::npos; ++i) {
    usleep(50000);
    answer = Cmd(host, "AT+CGMI\r");
  }
  EXPECT_NE(answer.find("SIEMENS"), std::string::npos);
  EXPECT_EQ(ControlLine(ctl, "clear"), "ok\n");
}

TEST_F(ProcessTest, PersistWritesChangesBackIntoTheImage) {
  fs::path image = dir_ / "image";
  fs::copy(ImageDir("test-small"), image, fs::copy_options::recursive);
  {
    phonesim::Options o;
    o.image_dir = image.string();
    o.persist = true;
    std::string error;
    auto phone = phonesim::Phone::Start(o, &error);
    ASSERT_TRUE(phone) << error;
    Host host(phone->device_path());
    Cmd(host, "ATE0\r");
    Cmd(host, "AT+CPBS=\"ME\"\r");
    Cmd(host, "AT+CSCS=\"UCS2\"\r");
    // The name is sent as UCS2 hex and the number type is left empty. The file check below expects
    // type 129 and the name in UTF-8, whatever character set the session had chosen.
    EXPECT_EQ(Cmd(host, "AT+CPBW=5,\"123\",,\"5F204E09\"\r"), "\r\nOK\r\n");
    // An index with no further fields deletes that entry.
    EXPECT_EQ(Cmd(host, "AT+CPBW=1\r"), "\r\nOK\r\n");
  }
  // Host and phone were destroyed at the end of the block above, so this reads the file as the
  // stopped phone left it.
  std::ifstream in(image / "phonebook" / "ME.txt");
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_NE(all.str().find("5\t123\t129\t\xE5\xBC\xA0\xE4\xB8\x89\n"), std::string::npos) << all.str();
  EXPECT_EQ(all.str().find("Service"), std::string::npos) << all.str();
  // The next start sees the change.
  phonesim::Options o;
  o.image_dir = image.string();
  std::string error;
  auto phone = phonesim::Phone::Start(o, &error);
  ASSERT_TRUE(phone);
  Host host(phone->device_path());
  Cmd(host, "ATE0\r");
  Cmd(host, "AT+CPBS=\"ME\"\r");
  // This session never selected UCS2, so the two Chinese characters come back as one question mark
  // each, while number and type survive the restart.
  EXPECT_EQ(Cmd(host, "AT+CPBR=5\r"), "\r\n+CPBR: 5,\"123\",129,\"??\"\r\n\r\nOK\r\n");
}

TEST_F(ProcessTest, WithoutPersistTheImageStaysUntouched) {
  fs::path image = dir_ / "image";
  fs::copy(ImageDir("test-small"), image, fs::copy_options::recursive);
  // Taken before the phone starts, so that a write at start-up, during the command or at shutdown
  // would all show. The copy keeps a failing run from altering the source tree.
  auto before = fs::last_write_time(image / "phonebook" / "SM.txt");
  {
    phonesim::Options o;
    o.image_dir = image.string();
    std::string error;
    auto phone = phonesim::Phone::Start(o, &error);
    ASSERT_TRUE(phone);
    Host host(phone->device_path());
    Cmd(host, "ATE0\r");
    EXPECT_EQ(Cmd(host, "AT+CPBW=9,\"555\",,\"x\"\r"), "\r\nOK\r\n");
  }
  EXPECT_EQ(fs::last_write_time(image / "phonebook" / "SM.txt"), before);
}

TEST_F(ProcessTest, ThrottlePacesOutputToTheHostSpeed) {
  phonesim::Options o;
  o.image_dir = ImageDir("test-small");
  o.throttle = true;
  std::string error;
  auto phone = phonesim::Phone::Start(o, &error);
  ASSERT_TRUE(phone);
  Host host(phone->device_path());
  host.SetSpeed(9600);
  // Switching the echo off first keeps the echoed command out of the measured text.
  Cmd(host, "ATE0\r");
  // The object answer is well over 200 bytes: at 960 bytes/s that takes more than 200 ms.
  auto t0 = std::chrono::steady_clock::now();
  std::string text = Cmd(host, "AT^SBNR=bmp,0\r");
  auto took = std::chrono::steady_clock::now() - t0;
  ASSERT_GT(text.size(), 200u);
  // A byte costs ten bits on the line, counting start and stop bits, and a tenth is taken off as
  // tolerance. For 240 bytes that is 250 ms, lowered to 225.
  EXPECT_GE(took, std::chrono::milliseconds(static_cast<long>(text.size()) * 10 * 1000 / 9600 * 9 / 10));
}

}  // namespace
}  // namespace simtest
