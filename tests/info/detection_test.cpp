// The automatic connection test through the real serial path: simulated phones on
// ptys, a missing device, a device another program holds, a silent phone, a modem of
// another maker, and a phone that only hears 57600.
#include "pages/info/port_detection.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "phone/link_host.h"
#include "sim/embedded.h"
#include "tests/info/line_speed_relay.h"

namespace phonaria {
namespace {

// Records what the test shows the user and answers its questions from a script.
class RecordingHost : public LinkHost {
 public:
  void SetStatusText(std::string_view text) override {
    std::lock_guard lock(mutex_);
    statuses.emplace_back(text);
  }
  void SetPhoneStatusText(std::optional<std::string_view>) override {}
  MessageAnswer MessageBox(std::string_view text, MessageIcon icon, MessageButtons buttons) override {
    std::lock_guard lock(mutex_);
    questions.emplace_back(text);
    EXPECT_EQ(icon, MessageIcon::kQuestion);
    EXPECT_EQ(buttons, MessageButtons::kYesNo);
    // With the script used up the answer is No, which ends the search, so an unexpected question
    // cannot keep it going.
    if (answers.empty()) return MessageAnswer::kNo;
    MessageAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  ConnectionSettings Settings() override { return settings; }

  ConnectionSettings settings;
  std::deque<MessageAnswer> answers;
  std::vector<std::string> statuses;
  std::vector<std::string> questions;

 private:
  std::mutex mutex_;
};

// A pty that another program holds exclusively.
class HeldDevice {
 public:
  // Opens both ends of a pty and claims the slave in two ways: by a file lock and by TIOCEXCL,
  // which makes further opens fail except for privileged processes. If openpty fails, the path
  // stays empty.
  HeldDevice() {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    path_ = name;
    ::flock(slave_, LOCK_EX | LOCK_NB);
    ::ioctl(slave_, TIOCEXCL);
  }
  // The claim lasts as long as these descriptors, so the object must outlive the detection run.
  ~HeldDevice() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  const std::string& path() const { return path_; }

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
};

// Needs PHONARIA_SOURCE_DIR, which the fixture asserts before a test body runs. On failure it
// records the error and returns null, so callers assert the pointers before using them.
std::unique_ptr<phonesim::Phone> StartPhone(const std::string& model, std::vector<std::string> faults = {}) {
  phonesim::Options options;
  options.image_dir = std::string(std::getenv("PHONARIA_SOURCE_DIR")) + "/sim/images/demo-s55";
  options.model = model;
  options.faults = std::move(faults);
  std::string error;
  auto phone = phonesim::Phone::Start(options, &error);
  EXPECT_TRUE(phone) << error;
  return phone;
}

// Every port starts out on a path that does not exist; a test replaces just the devices it needs,
// and the rest must come out as kPortMissing.
class Detection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("PHONARIA_SOURCE_DIR"), nullptr);
    missing_ = ::testing::TempDir() + "/no-such-device";
    host.settings.ir_device = missing_;
    host.settings.com_devices.fill(missing_);
    // The registered host is a member of the fixture, so TearDown takes the pointer back before
    // the member is destroyed.
    SetLinkHost(&host);
  }
  void TearDown() override { SetLinkHost(nullptr); }

  DetectionTable Run() {
    DetectionTable table;
    // 99 is no expected result, so an entry the detection failed to reset shows up in the
    // comparisons.
    table.PortStatus.fill(99);  // whatever an earlier run left
    DetectPhoneConnections(&table, [this](int port, int baud) { saved.push_back({port, baud}); });
    return table;
  }

  RecordingHost host;
  std::string missing_;
  std::vector<std::pair<int, int>> saved;
};

// Entry 0 of the table is the infrared device and entry n is COMn, while com_devices counts from
// 0: com_devices[2] is COM3 and its result stands in PortStatus[3].
TEST_F(Detection, EveryKindOfPort) {
  HeldDevice held;
  auto phone_57600 = StartPhone("6688");
  auto silent = StartPhone("S55", {"silence:1"});
  auto modem = StartPhone("MODEM");
  auto second = StartPhone("S55");
  ASSERT_TRUE(phone_57600 && silent && modem && second);
  // The relay stands between the detection and the phone to make the line speed matter; the
  // detection is given its path, not the phone's.
  LineSpeedRelay cable(phone_57600->device_path(), 57600);
  ASSERT_TRUE(cable.ok());

  host.settings.com_devices[1] = held.path();                // COM2
  host.settings.com_devices[2] = cable.path();               // COM3
  host.settings.com_devices[3] = silent->device_path();      // COM4
  host.settings.com_devices[4] = modem->device_path();       // COM5
  host.settings.com_devices[5] = second->device_path();      // COM6
  // One Yes for each of the two phones expected, on COM3 and COM6; without the second the search
  // would stop before COM7.
  host.answers = {MessageAnswer::kYes, MessageAnswer::kYes};

  const DetectionTable table = Run();
  const std::array<int, 9> expected = {kPortMissing, kPortMissing, kPortInUse,   kPortPhone,  kPortSilent,
                                       kPortUnknownDevice, kPortPhone, kPortMissing, kPortMissing};
  EXPECT_EQ(table.PortStatus, expected);
  EXPECT_EQ(table.DetectedBaudRate[3], 57600);
  EXPECT_EQ(table.DetectedBaudRate[6], 115200);
  // Only the first phone found is saved.
  ASSERT_EQ(saved.size(), 1u);
  // The second phone is in the table with its speed, but the saved connection stays the one found
  // first.
  EXPECT_EQ(saved[0], std::make_pair(3, 57600));
  EXPECT_EQ(host.questions, std::vector<std::string>(2, "已成功检测到手机，是否继续测试其它连接设备？"));

  // COM3 was tried fastest first and found at its own speed; the silent phone was tried at every speed.
  auto seen = [&](const std::string& text) {
    return std::find(host.statuses.begin(), host.statuses.end(), text) != host.statuses.end();
  };
  EXPECT_TRUE(seen("检测端口COM3, 波特率115200..."));
  EXPECT_TRUE(seen("检测端口COM3, 波特率57600..."));
  // The speeds go downwards and stop at the first that is answered, so after 57600 the lower ones
  // are not tried.
  EXPECT_FALSE(seen("检测端口COM3, 波特率38400..."));
  for (const char* speed : {"115200", "57600", "38400", "19200"})
    EXPECT_TRUE(seen(std::string("检测端口COM4, 波特率") + speed + "...")) << speed;
  // A missing device and a held one are sorted out before any speed is tried, so neither is
  // announced.
  EXPECT_FALSE(seen("检测红外线设备..."));
  EXPECT_FALSE(seen("检测端口COM2, 波特率115200..."));
}

// A held infrared device does not end the search. The No after the phone on COM1 does, so the
// second phone on COM2 is neither tried nor saved.
TEST_F(Detection, NoStopsAtTheFirstPhone) {
  HeldDevice held_infrared;
  auto first = StartPhone("S55");
  auto later = StartPhone("S55");
  ASSERT_TRUE(first && later);
  host.settings.ir_device = held_infrared.path();
  host.settings.com_devices[0] = first->device_path();
  host.settings.com_devices[1] = later->device_path();
  host.answers = {MessageAnswer::kNo};

  const DetectionTable table = Run();
  EXPECT_EQ(table.PortStatus[0], kPortInUse);  // "没有红外线设备"
  EXPECT_EQ(table.PortStatus[1], kPortPhone);
  EXPECT_EQ(table.DetectedBaudRate[1], 115200);
  // Ports after the stop read as untested, not as missing, although most of them have no device.
  for (int port = 2; port < kDetectPorts; ++port) EXPECT_EQ(table.PortStatus[port], kPortUntested) << port;
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], std::make_pair(1, 115200));
  EXPECT_EQ(host.questions.size(), 1u);
}

TEST_F(Detection, PhoneOnTheInfraredDevice) {
  auto phone = StartPhone("S55");
  ASSERT_TRUE(phone);
  host.settings.ir_device = phone->device_path();
  // Yes lets the search go on, so the COM ports come out as missing instead of untested.
  host.answers = {MessageAnswer::kYes};

  const DetectionTable table = Run();
  EXPECT_EQ(table.PortStatus[0], kPortPhone);
  for (int port = 1; port < kDetectPorts; ++port) EXPECT_EQ(table.PortStatus[port], kPortMissing) << port;
  ASSERT_EQ(saved.size(), 1u);
  // Port 0 stands for the infrared device in the saved connection too.
  EXPECT_EQ(saved[0].first, 0);
  // The infrared message names no speed and must appear exactly once.
  EXPECT_EQ(std::count(host.statuses.begin(), host.statuses.end(), "检测红外线设备..."), 1);
}

}  // namespace
}  // namespace phonaria
