// Connecting, identification, the AT transaction and the BFB switch, against phonesim.
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "tests/phone/sim_fixture.h"
#include "tests/support/run_program.h"

namespace phonaria::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Shown for a device that does not exist as well as for a phone of unknown maker. The tests
// compare it whole, with the "\r" between its two sentences.
constexpr const char* kNoPhone =
    "无法连接手机，请确认手机是否已连接。\r如果确认已连接，建议使用“自动检测手机连接”功能对手机连接进行测试。";
constexpr const char* kPortBusy = "设备被占用无法打开，请关闭其它正在使用串口的应用程序再试。";

// A steady clock keeps these limits unaffected by changes to the system time. The cast drops
// fractions, so 2499.9 ms counts as 2499.
long MillisSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Walks through one whole session: connect, the first OBEX requests, a repeated connect, then
// disconnect. Each stage relies on the state the one before it left, so the blocks can't be
// reordered.
TEST_F(SimLinkTest, ConnectSwitchesS55ToBfbWithBothSpeedSteps) {
  StartPhone("S55");
  PhoneLink* link = Connect();
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(IsPhoneConnected());
  EXPECT_TRUE(IsBfbMode());
  EXPECT_EQ(host_->statuses, (std::vector<std::string>{"连接手机中..."}));
  EXPECT_EQ(host_->phone_texts, (std::vector<std::string>{"SIEMENS S55"}));
  EXPECT_TRUE(host_->messages.empty());
  EXPECT_EQ(link->DisconnectOnError, 1);
  // The speeds in the order the link set them: it starts at 115200, drops to 57600, and comes back
  // to 115200 during the connect.
  EXPECT_EQ(Bauds(), (std::vector<std::string>{"115200", "57600", "115200"}));

  const std::string w = WrittenRaw();
  // These searches show that each command was sent, not in which order.
  EXPECT_NE(w.find("AT\r"), std::string::npos);
  EXPECT_NE(w.find("AT+CGMI\r"), std::string::npos);
  EXPECT_NE(w.find("AT+CGMM\r"), std::string::npos);
  EXPECT_NE(w.find("at^sbfb=1\r"), std::string::npos);
  EXPECT_NE(w.find(std::string("\x02\x01\x03\x14", 4)), std::string::npos);  // interface check
  // A frame is kind, payload length, the XOR of those two, then the payload. Here 0x01 ^ 0x0A =
  // 0x0B, and the ten payload bytes are 0xC0, the six digits, 0x0D and two more. The literal is
  // split because "\xC0" would otherwise take the digits after it into the escape.
  EXPECT_NE(w.find(std::string("\x01\x0A\x0B\xC0" "115200\x0D\xD2\x2B", 13)), std::string::npos);

  // CONNECT goes as kind 2 with sequence 0; the next request as kind 3 with sequence 1.
  ASSERT_TRUE(link->ChangeFolder("\\", false));
  // Nothing has cleared the record since Connect(), so the first packet is its CONNECT and the
  // second comes from ChangeFolder().
  auto packets = SentPackets();
  ASSERT_GE(packets.size(), 2u);
  EXPECT_EQ(packets[0].kind, 0x02);
  EXPECT_EQ(packets[0].seq, 0);
  EXPECT_EQ(packets[0].packet.size(), 26u);
  EXPECT_EQ(packets[0].packet[0], 0x80);
  EXPECT_EQ(packets[1].kind, 0x03);
  EXPECT_EQ(packets[1].seq, 1);

  // A second connect performs no exchange at all.
  const std::size_t before = Written().size();
  // An open link is handed back as it is: the same pointer, and not one more byte on the line.
  EXPECT_EQ(Connect(), link);
  EXPECT_EQ(Written().size(), before);

  // Leaving: DISCONNECT, at^sbfb=0 as an AT frame, back to the stored speed.
  DisconnectPhone();
  EXPECT_FALSE(IsPhoneConnected());
  // Same frame layout: 0x06 ^ 0x0A = 0x0C, then the ten bytes of the command with its "\r". The
  // literal is split before "at" because "a" is a hex digit and would join "\x0C".
  EXPECT_NE(WrittenRaw().find(std::string("\x06\x0A\x0C" "at^sbfb=0\r", 13)), std::string::npos);
  EXPECT_EQ(Bauds().back(), "115200");
}

// Three ways a connect can end: plain AT because of the model, BFB held at 57600 because of the
// model, and plain AT because the settings ask for it on a phone that could do BFB.
TEST_F(SimLinkTest, ModelDecidesFramedModeAndSpeed) {
  struct Case {
    const char* model;
    int disable_extension;
    bool bfb;
    int extension_disabled;
    int keep_low_speed;
    std::vector<std::string> bauds;
  } cases[] = {
      {"S35", 0, false, 1, 0, {"115200"}},
      {"6688", 0, true, 0, 1, {"115200", "57600"}},
      {"S55", 1, false, 1, 0, {"115200"}},
  };
  // Every round starts its own phone and calls TearDown() itself. GoogleTest calls TearDown() once
  // more after the body, so it has to bear a second call. A failed ASSERT leaves the loop early
  // and relies on that last call.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    StartPhone(c.model);
    // The settings are read back, changed in one field and stored before Connect(), so the rest
    // stays as the fixture set it.
    ConnectionSettings settings = host_->Settings();
    settings.disable_extension = c.disable_extension;
    host_->SetSettings(settings);
    PhoneLink* link = Connect();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(IsBfbMode(), c.bfb);
    EXPECT_EQ(link->ExtensionDisabled, c.extension_disabled);
    EXPECT_EQ(link->KeepLowSpeed, c.keep_low_speed);
    EXPECT_EQ(Bauds(), c.bauds);
    // Without BFB the switch command must not be tried at all, not even tried and refused.
    if (!c.bfb) {
      EXPECT_EQ(Written().find("at^sbfb"), std::string::npos);
    }
    // These three bytes open the frame that carries "115200" in the S55 test. Their absence shows
    // that no higher speed was requested.
    if (c.keep_low_speed) {
      EXPECT_EQ(WrittenRaw().find(std::string("\x01\x0A\x0B", 3)), std::string::npos);
    }
    // The link works in the mode it is in.
    const auto battery = link->ReadBattery();
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->charge, 80);
    TearDown();
  }
}

// Connects in a child process that may not open the device (mode 000; root drops to "nobody"
// first, as it may open anything) and returns the error, the last status text and message.
std::vector<std::string> ConnectWithoutPermission(const std::function<PhoneLink*()>& connect,
                                                  RecordingHost& host) {
  int out[2];
  // An empty result has fewer parts than the caller expects, so its comparison fails.
  if (::pipe(out) != 0) return {};
  // The child works on its own copy of the fixture. What it records in the host is lost to the
  // parent, so the result has to travel through the pipe.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    // The order matters: changing groups needs root, so the user id goes last. A process that
    // isn't root skips all three calls.
    bool dropped = ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
    // If dropping fails, this text is sent as a single part and shows up in the caller's failed
    // comparison.
    std::string report = "dropped privileges failed";
    if (dropped) {
      connect();
      report = std::to_string(static_cast<int>(GlobalPhoneLink().last_error())) + "\n" +
               (host.statuses.empty() ? "" : host.statuses.back()) + "\n" +
               (host.messages.empty() ? "" : host.messages.back());
    }
    // The report goes out before _exit(), which ends the child without running destructors. The
    // fixture objects copied by fork() are therefore not torn down a second time from the child.
    [[maybe_unused]] ssize_t n = ::write(out[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string report;
  char buffer[512];
  // Reads until the child's end of the pipe closes. The parent must have closed its own write end
  // first, or read() would wait forever. Waiting for the child comes after this, so a full pipe
  // can't block both.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::vector<std::string> parts;
  // Splits at "\n", keeping empty parts, so two line breaks give three parts. For the last part
  // end is npos, and substr() cuts the oversized count to what is left. The "\r" inside a message
  // doesn't split it.
  for (std::size_t start = 0;;) {
    const std::size_t end = report.find('\n', start);
    parts.push_back(report.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// Makes a device one this user may not open (mode 000) for its lifetime. As root, the device
// is also given the usual serial group, so the advice names it; `group` is the one to join.
class DeniedDevice {
 public:
  // The old mode and group are saved before anything changes, for the destructor to put back. Each
  // step that fails leaves `group` empty, which callers check before they go on.
  explicit DeniedDevice(std::string path) : path_(std::move(path)) {
    if (::stat(path_.c_str(), &before_) != 0) return;
    if (::geteuid() == 0) {
      const struct group* dialout = ::getgrnam("dialout");
      // An owner of -1 tells chown() to leave the owner alone and change the group.
      if (dialout == nullptr || ::chown(path_.c_str(), static_cast<uid_t>(-1), dialout->gr_gid) != 0) return;
      group = "dialout";
    } else if (const struct group* owner = ::getgrgid(before_.st_gid)) {
      // An ordinary user keeps the device's own group, and the advice is expected to name that
      // one.
      group = owner->gr_name;
    }
    // Mode 000 shuts out the owner too, so this works when the test's user owns the device.
    if (::chmod(path_.c_str(), 0) != 0) group.clear();
  }
  ~DeniedDevice() {
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    [[maybe_unused]] int mode = ::chmod(path_.c_str(), before_.st_mode & 07777);
    [[maybe_unused]] int owner = ::chown(path_.c_str(), static_cast<uid_t>(-1), before_.st_gid);
  }
  // A copy would restore the device when it goes, while the original still counts on it being
  // closed.
  DeniedDevice(const DeniedDevice&) = delete;
  DeniedDevice& operator=(const DeniedDevice&) = delete;

  std::string group;  // empty when the device could not be made so

 private:
  std::string path_;
  struct stat before_{};
};

TEST_F(SimLinkTest, ADeviceThisUserMayNotOpenSaysWhichGroupToJoin) {
  StartPhone("S55");
  const std::string device = phone_->device_path();
  std::vector<std::string> report;
  std::string group;
  {
    // The inner scope puts the permission back before the last Connect(). The group is copied out
    // because `denied` is gone by then.
    DeniedDevice denied(device);
    ASSERT_FALSE(denied.group.empty());
    group = denied.group;
    report = ConnectWithoutPermission([this] { return Connect(); }, *host_);
  }
  const std::string advice = "没有权限打开设备 " + device + "。请把当前用户加入设备所属的 " + group +
                             " 组（命令：sudo usermod -aG " + group + " $USER），然后注销并重新登录再试。";
  // Three parts: the error as a number, the last status and the last message. The same advice is
  // expected in both texts.
  EXPECT_EQ(report, (std::vector<std::string>{std::to_string(static_cast<int>(LinkError::kNoPermission)), advice,
                                              advice}));
  // The phone itself is fine: with the permission back, the same settings connect.
  EXPECT_NE(Connect(), nullptr);
}

TEST_F(SimLinkTest, TheToolSaysWhichGroupToJoin) {
  StartPhone("S55");
  const std::string tool = test::PhonariaToolPath();
  ASSERT_FALSE(tool.empty());
  ASSERT_TRUE(test::RequireProgram(tool));
  const std::string device = phone_->device_path();
  // Lives to the end of the test, so the device is still closed to the user while the tool runs.
  DeniedDevice denied(device);
  ASSERT_FALSE(denied.group.empty());
  // Root may open anything: the tool runs as "nobody" then.
  const std::string as_user = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  std::string output;
  // Standard error is merged into the output, and the comparison below is exact, so any extra line
  // fails the test. The configuration directory doesn't exist, which keeps a user's own settings
  // out, and leak detection is off in sanitizer builds.
  const int status = test::RunShell("XDG_CONFIG_HOME=/nonexistent ASAN_OPTIONS=detect_leaks=0 " + as_user +
                                        test::ShellQuote(tool) + " --device " + test::ShellQuote(device) + " info 2>&1",
                                    &output);
  EXPECT_NE(status, 0);
  EXPECT_EQ(output, "phonaria-tool: no permission to open " + device + ": add your user to the group '" +
                        denied.group + "' (sudo usermod -aG " + denied.group + " $USER), then log out and in again\n");
}

TEST_F(SimLinkTest, UnknownMakerIsRefusedAndTheLinkClosed) {
  StartPhone("MODEM");
  EXPECT_EQ(Connect(), nullptr);
  EXPECT_FALSE(IsPhoneConnected());
  EXPECT_EQ(host_->statuses, (std::vector<std::string>{"连接手机中...", "未知手机类型"}));
  ASSERT_EQ(host_->phone_texts.size(), 1u);
  // The exact text isn't fixed here, just that one was shown and that it isn't the "<null>"
  // placeholder.
  EXPECT_NE(host_->phone_texts[0], "<null>");
  EXPECT_EQ(host_->messages, (std::vector<std::string>{kNoPhone}));
}

TEST_F(SimLinkTest, OpenFailuresShowTheirMessagesUnlessSilent) {
  StartPhone("S55");
  // Another program holds the device.
  int other = ::open(phone_->device_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  // flock() locks belong to the open file description, not the process, so this second descriptor
  // can stand for another program within the same test.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Connect(), nullptr);
  EXPECT_EQ(GlobalPhoneLink().last_error(), LinkError::kPortInUse);
  EXPECT_EQ(host_->messages, (std::vector<std::string>{kPortBusy}));
  EXPECT_EQ(host_->statuses, (std::vector<std::string>{"连接手机中...", "打开设备失败"}));
  ::close(other);

  // A device that does not exist.
  host_->messages.clear();
  host_->statuses.clear();
  ConnectionSettings settings = host_->Settings();
  settings.com_devices[0] = "/nonexistent/ttyPhonaria";
  host_->SetSettings(settings);
  EXPECT_EQ(Connect(), nullptr);
  EXPECT_EQ(GlobalPhoneLink().last_error(), LinkError::kNoDevice);
  EXPECT_EQ(host_->messages, (std::vector<std::string>{kNoPhone}));

  host_->messages.clear();
  host_->statuses.clear();
  // The device path is still the bad one, so this fails like the call before it, but leaves no
  // message and no status.
  EXPECT_EQ(Connect(/*silent=*/true), nullptr);
  EXPECT_TRUE(host_->messages.empty());
  EXPECT_TRUE(host_->statuses.empty());

  // Opening an open link fails and leaves it closed.
  settings.com_devices[0] = phone_->device_path();
  host_->SetSettings(settings);
  PhoneLink* link = Connect();
  ASSERT_NE(link, nullptr);
  // A failed Open() also drops the connection that was there, so `link` can't be used on
  // afterwards without connecting again.
  EXPECT_FALSE(link->Open(1, 115200, 0));
  EXPECT_FALSE(IsPhoneConnected());
}

TEST_F(SimLinkTest, AtTransactionEchoErrorAndPrompt) {
  StartPhone("S35", {"error:+CGMR"});
  PhoneLink* link = Connect();
  ASSERT_NE(link, nullptr);
  ASSERT_FALSE(IsBfbMode());

  const auto whole = link->Transact("AT+CGMI\r", kAtOk, 500);
  ASSERT_TRUE(whole);
  // rfind() at position 0 means "starts with". Transact() returns the answer with its line breaks
  // but without the echoed command, while Command() below reduces it to the bare first line.
  EXPECT_EQ(whole->rfind("\r\nSIEMENS\r\n", 0), 0u);
  const auto first = link->Command("AT+CGMI\r", kAtOk, true, 500);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "SIEMENS");

  // "ERROR" ends the wait at once.
  auto start = Clock::now();
  EXPECT_FALSE(link->Command("AT+CGMR\r", kAtOk, true, 5000));
  // Well under the 5000 ms allowed, so the call can't have waited for its time-out.
  EXPECT_LT(MillisSince(start), 2500);
  EXPECT_TRUE(IsPhoneConnected());

  // A success pattern other than "OK": the input prompt.
  const auto prompt = link->Transact("AT+CMGW=5\r", kAtPrompt, 5000);
  ASSERT_TRUE(prompt);
  EXPECT_NE(prompt->find("> "), std::string::npos);
}

// The same refusal as in plain AT mode, now through BFB frames. The command after it shows that no
// leftover of the error is taken for the next answer.
TEST_F(SimLinkTest, ErrorInBfbModeFailsFastAndKeepsTheLink) {
  StartPhone("S55", {"error:+CGMR"});
  PhoneLink* link = Connect();
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(IsBfbMode());
  auto start = Clock::now();
  EXPECT_FALSE(link->Command("AT+CGMR\r", kAtOk, true, 5000));
  EXPECT_LT(MillisSince(start), 2500);
  EXPECT_TRUE(IsPhoneConnected());
  const auto maker = link->Command("AT+CGMI\r", kAtOk, true, 2000);
  ASSERT_TRUE(maker);
  EXPECT_EQ(*maker, "SIEMENS");
}

TEST_F(SimLinkTest, TimeOutClosesOnlyWithDisconnectOnErrorAndReconnectWorks) {
  for (int disconnect_on_error : {1, 0}) {
    for (const char* model : {"S35", "S55"}) {
      SCOPED_TRACE(std::string(model) + " DisconnectOnError=" + std::to_string(disconnect_on_error));
      StartPhone(model);
      ConnectionSettings settings = host_->Settings();
      settings.disconnect_on_error = disconnect_on_error;
      host_->SetSettings(settings);
      PhoneLink* link = Connect();
      ASSERT_NE(link, nullptr);
      // Added after Connect(), so the handshake is still answered and the first command to meet
      // silence is the one below.
      ASSERT_TRUE(phone_->AddFault("silence:1"));
      auto start = Clock::now();
      EXPECT_FALSE(link->Command("AT+CBC\r", kAtOk, true, 300));
      EXPECT_LT(MillisSince(start), 3000);
      EXPECT_EQ(IsPhoneConnected(), disconnect_on_error == 0);
      phone_->ClearFaults();
      if (disconnect_on_error == 0) {
        // The open link carries on once the phone answers again.
        EXPECT_TRUE(link->ReadBattery());
      }
      // With the setting at 1 this opens the link anew; with 0 the link is still open and is
      // handed back.
      link = Connect();
      ASSERT_NE(link, nullptr);
      EXPECT_TRUE(link->ReadBattery());
      EXPECT_EQ(IsBfbMode(), std::string(model) == "S55");
      TearDown();
    }
  }
}

TEST_F(SimLinkTest, GarbageBeforeAnAtAnswerDoesNotDerailTheLink) {
  StartPhone("S35");
  PhoneLink* link = Connect();
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(phone_->AddFault("garbage:16"));
  // The answer still ends with "OK"; the garbage is part of its text.
  EXPECT_TRUE(link->Command("AT+CGMI\r", kAtOk, true, 2000));
  // The second answer must be exact, so no garbage from the first may remain in the input.
  const auto maker = link->Command("AT+CGMI\r", kAtOk, true, 2000);
  ASSERT_TRUE(maker);
  EXPECT_EQ(*maker, "SIEMENS");
}

}  // namespace
}  // namespace phonaria::testing
