#include "pages/info/info_page.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include "app/settings.h"
#include "app/shell_state.h"
#include "app/ui.h"
#include "pages/info/daytime.h"
#include "pages/info/port_detection.h"
#include "phone/phone_link.h"

namespace phonaria {

namespace {

constexpr std::string_view kDefaultTimeServer = "time.nist.gov";
// Each of connecting and receiving gives up after this long.
constexpr std::chrono::seconds kTimeServerTimeout{10};
// An answer older than this when the phone is ready is not written to it.
constexpr long long kMaxAnswerAgeSeconds = 255;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string TextOrEmpty(const std::optional<std::string>& text) { return text.value_or(std::string()); }

struct InfoCommand {
  std::string_view prefix;
  std::string_view label;
};

}  // namespace

TimeServerAddress LoadTimeServerAddress() {
  Settings& s = Settings::Global();
  return {s.GetString("Settings", "TimeServer", kDefaultTimeServer), s.GetInt("Settings", "TimeServerPort", 13)};
}

std::optional<std::string> InfoPage::Command(std::string_view command, bool execute) {
  static constexpr InfoCommand kCommands[] = {
      {"read", "读取手机信息"},
      {"time", "时间同步"},
      {"settings", "设置连接参数"},
      {"refresh=time", "刷新手机时间"},
      {"detect", "自动检测手机连接"},
      {"help", "操作说明"},
      {"port=", "设置为当前使用设备"},
      {"sync=internet", "与Internet时间服务器同步"},
      {"sync=local", "与系统时间同步"},
  };
  for (const InfoCommand& c : kCommands) {
    if (!StartsWith(command, c.prefix)) continue;
    if (!execute) return std::string(c.label);
    const std::string_view prefix = c.prefix;
    if (prefix == "read") {
      StartTask([this](void*) { ReadInformationTask(); });
    } else if (prefix == "time") {
      InfoMode = kInfoClock;
      CompleteTask(1);
    } else if (prefix == "settings") {
      InfoMode = kInfoSettings;
      CompleteTask(1);
    } else if (prefix == "refresh=time") {
      StartTask([this](void*) { ReadClockTask(); });
    } else if (prefix == "detect") {
      StartTask([this](void*) { DetectTask(); });
    } else if (prefix == "help") {
      InfoMode = kInfoHelp;
      CompleteTask(1);
    } else if (prefix == "port=") {
      SelectPort(command.substr(prefix.size()));
      CompleteTask(1);
    } else if (prefix == "sync=internet") {
      StartTask([this](void*) { SyncInternetTask(); });
    } else {
      StartTask([this](void*) { SyncLocalTask(); });
    }
    return std::nullopt;
  }
  return PageModule::Command(command, execute);
}

void InfoPage::Render() {
  const ConnectionState& c = Connection();
  const ConnectionChoice choice{c.Port, c.BaudRate, c.DTR, c.DisableExtension, c.DisconnectOnError};
  const std::string html = InfoPageHtml(InfoMode, readings, detection, PhoneClock, choice);
  BeginDocument();
  Write(html);
  EndDocument();
}

void InfoPage::SelectPort(std::string_view number) {
  int port = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), port);
  (void)end;
  // Only a port of the detection table can be chosen; anything else changes nothing.
  if (error != std::errc() || port < 0 || port >= kDetectPorts) return;
  ConnectionState& c = Connection();
  c.Port = port;
  c.BaudRate = detection.DetectedBaudRate[port];
  Settings::Global().SetInt("Settings", "Port", c.Port);
  Settings::Global().SetInt("Settings", "BaudRate", c.BaudRate);
}

void InfoPage::ReadInformationTask() {
  PhoneLink* link = ConnectPhone(false);
  if (!link) {
    CompleteTask(0);
    return;
  }
  SetStatusText("读取手机信息...");
  PhoneReadings r;
  r.manufacturer = TextOrEmpty(link->ReadManufacturer());
  r.model = TextOrEmpty(link->ReadModel());
  r.revision = TextOrEmpty(link->ReadRevision());
  r.imei = TextOrEmpty(link->ReadSerialNumber());
  r.imsi = TextOrEmpty(link->ReadSubscriberId());

  if (auto battery = link->ReadBattery())
    BatteryReading(battery->status, battery->charge, &r.batteryText, &r.batteryLevel);
  if (auto signal = link->ReadSignal()) SignalReading(signal->rssi, &r.signalText, &r.signalBars);

  r.contactCount = link->QueryDatabaseCount().value_or(0);
  r.contactCapacity = link->QueryObjectCount("vcf").value_or(0);
  r.calendarCount = link->QueryObjectCount("vcs").value_or(0);

  // A storage whose status cannot be read keeps the values it has.
  auto storage = [](const std::optional<StorageStatus>& status, int* used, int* total) {
    if (!status) return;
    *used = status->used;
    *total = status->total;
  };
  if (link->SelectSmsStorage("SM")) storage(link->ReadSmsStorageStatus(), &r.smsSimUsed, &r.smsSimTotal);
  if (link->SelectSmsStorage("ME")) storage(link->ReadSmsStorageStatus(), &r.smsPhoneUsed, &r.smsPhoneTotal);

  if (auto number = link->ReadServiceCenter()) r.serviceCenter = *number;

  if (link->SelectPhonebook("SM")) storage(link->ReadPhonebookStatus(), &r.phonebookSimUsed, &r.phonebookSimTotal);
  if (link->SelectPhonebook("ME")) storage(link->ReadPhonebookStatus(), &r.phonebookPhoneUsed, &r.phonebookPhoneTotal);

  readings = std::move(r);
  InfoMode = kInfoReadings;
  SetStatusText("读取信息完成");
  CompleteTask(1);
}

void InfoPage::DetectTask() {
  InfoMode = kInfoDetection;
  DisconnectPhone();
  DetectPhoneConnections(&detection, [](int port, int baud) {
    Settings::Global().SetInt("Settings", "Port", port);
    Settings::Global().SetInt("Settings", "BaudRate", baud);
    ConnectionState& c = Connection();
    c.Port = port;
    c.BaudRate = baud;
  });
  SetStatusText("自动检测手机连接完成");
  CompleteTask(1);
}

void InfoPage::ReadClockTask() {
  InfoMode = kInfoClock;
  PhoneClock = SystemTime{};
  if (PhoneLink* link = ConnectPhone(false)) {
    if (auto clock = link->ReadClock()) PhoneClock = *clock;
  }
  CompleteTask(1);
}

void InfoPage::SyncLocalTask() {
  if (PhoneLink* link = ConnectPhone(false)) {
    const SystemTime t = PhoneTimeFromUtc(std::time(nullptr), 0);
    SetStatusText(link->WriteClock(t) ? "时间同步成功" : "时间同步失败");
  }
  CompleteTask(1);
}

void InfoPage::SyncInternetTask() {
  SetStatusText("连接Internet时间服务器...");
  const TimeServerAddress server = LoadTimeServerAddress();
  const DaytimeAnswer answer = QueryDaytimeServer(server.host, server.port, kTimeServerTimeout);
  // A reply that is not a daytime line counts as a failed exchange: nothing is written.
  const std::optional<std::time_t> utc = answer.reply.empty() ? std::nullopt : ParseDaytimeReply(answer.reply);
  if (!utc) {
    SetStatusText("连接Internet时间服务器失败");
    CompleteTask(0);
    return;
  }
  PhoneLink* link = ConnectPhone(false);
  if (!link) {
    CompleteTask(1);
    return;
  }
  const long long elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - answer.received).count();
  if (elapsed > kMaxAnswerAgeSeconds) {
    SetStatusText("操作超时");
    CompleteTask(1);
    return;
  }
  SystemTime t = PhoneTimeFromUtc(*utc, static_cast<unsigned>(elapsed));
  if (link->WriteClock(t)) {
    t.year = static_cast<std::uint16_t>(t.year + 2000);
    PhoneClock = t;
    SetStatusText("时间同步成功");
  } else {
    SetStatusText("时间同步失败");
  }
  CompleteTask(1);
}

std::unique_ptr<PageModule> MakeInfoPage() { return std::make_unique<InfoPage>(); }

}  // namespace phonaria
