#include "pages/info/info_page.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include "app/util/form.h"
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

std::string TextOrEmpty(const std::optional<std::string>& text) { return text.value_or(std::string()); }

// The phone's identity and state, status texts telling the progress.
PhoneReadings ReadPhoneReadings(PhoneLink& link) {
  SetStatusText("读取手机信息...");
  PhoneReadings r;
  r.manufacturer = TextOrEmpty(link.ReadManufacturer());
  r.model = TextOrEmpty(link.ReadModel());
  r.revision = TextOrEmpty(link.ReadRevision());
  r.imei = TextOrEmpty(link.ReadSerialNumber());
  r.imsi = TextOrEmpty(link.ReadSubscriberId());

  if (auto battery = link.ReadBattery())
    BatteryReading(battery->status, battery->charge, &r.batteryText, &r.batteryLevel);
  if (auto signal = link.ReadSignal()) SignalReading(signal->rssi, &r.signalText, &r.signalBars);

  r.contactCount = link.QueryDatabaseCount().value_or(0);
  r.contactCapacity = link.QueryObjectCount("vcf").value_or(0);
  r.calendarCount = link.QueryObjectCount("vcs").value_or(0);

  // A storage whose status cannot be read keeps the values it has.
  auto storage = [](const std::optional<StorageStatus>& status, int* used, int* total) {
    if (!status) return;
    *used = status->used;
    *total = status->total;
  };
  if (link.SelectSmsStorage("SM")) storage(link.ReadSmsStorageStatus(), &r.smsSimUsed, &r.smsSimTotal);
  if (link.SelectSmsStorage("ME")) storage(link.ReadSmsStorageStatus(), &r.smsPhoneUsed, &r.smsPhoneTotal);

  if (auto number = link.ReadServiceCenter()) r.serviceCenter = *number;

  if (link.SelectPhonebook("SM")) storage(link.ReadPhonebookStatus(), &r.phonebookSimUsed, &r.phonebookSimTotal);
  if (link.SelectPhonebook("ME")) storage(link.ReadPhonebookStatus(), &r.phonebookPhoneUsed, &r.phonebookPhoneTotal);

  // A link lost on the way (the cable pulled) leaves the later fields empty: what was read is
  // shown, but the reading did not complete.
  SetStatusText(link.IsOpen() ? "读取信息完成" : "读取信息失败");
  return r;
}

// The connection test on `table`; the first phone found becomes the connection.
DetectionTable DetectConnections(DetectionTable table) {
  DisconnectPhone();
  DetectPhoneConnections(&table, [](int port, int baud) {
    Settings::Global().SetInt("Settings", "Port", port);
    Settings::Global().SetInt("Settings", "BaudRate", baud);
    ConnectionSettings& c = ConnectionSettingsInUse();
    c.port = port;
    c.baud_rate = baud;
  });
  SetStatusText("自动检测手机连接完成");
  return table;
}

// The phone's clock; none when the phone cannot be reached or does not tell it.
std::optional<SystemTime> ReadPhoneClock() {
  PhoneLink* link = ConnectPhone(false);
  return link ? link->ReadClock() : std::nullopt;
}

Outcome SyncWithSystemClock(PhoneLink& link) {
  const SystemTime t = PhoneTimeFromUtc(std::time(nullptr), 0);
  SetStatusText(link.WriteClock(t) ? "时间同步成功" : "时间同步失败");
  return Outcome::kRedraw;
}

// What a synchronisation with the Internet clock did.
struct InternetSync {
  // The time server gave a time (else nothing else was tried).
  bool answered = false;
  // The time written to the phone, with the full year; none when it was not written.
  std::optional<SystemTime> written;
};

InternetSync SyncWithInternetClock() {
  SetStatusText("连接Internet时间服务器...");
  const TimeServerAddress server = LoadTimeServerAddress();
  const DaytimeAnswer answer = QueryDaytimeServer(server.host, server.port, kTimeServerTimeout);
  // A reply that is not a daytime line counts as a failed exchange: nothing is written.
  const std::optional<std::time_t> utc = answer.reply.empty() ? std::nullopt : ParseDaytimeReply(answer.reply);
  if (!utc) {
    SetStatusText("连接Internet时间服务器失败");
    return {};
  }
  InternetSync sync{.answered = true, .written = std::nullopt};
  PhoneLink* link = ConnectPhone(false);
  if (!link) return sync;
  const long long elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - answer.received).count();
  if (elapsed > kMaxAnswerAgeSeconds) {
    SetStatusText("操作超时");
    return sync;
  }
  SystemTime t = PhoneTimeFromUtc(*utc, static_cast<unsigned>(elapsed));
  if (link->WriteClock(t)) {
    t.year = static_cast<std::uint16_t>(t.year + 2000);
    sync.written = t;
    SetStatusText("时间同步成功");
  } else {
    SetStatusText("时间同步失败");
  }
  return sync;
}

}  // namespace

TimeServerAddress LoadTimeServerAddress() {
  Settings& s = Settings::Global();
  return {s.GetString("Settings", "TimeServer", kDefaultTimeServer), s.GetInt("Settings", "TimeServerPort", 13)};
}

InfoPage::InfoPage() {
  auto show = [this](int mode) {
    return [this, mode](std::string_view) -> Reply {
      mode_ = mode;
      return Outcome::kRedraw;
    };
  };
  SetCommands({
      {"read", "读取手机信息", [this](std::string_view) { return ReadInformation(); }},
      {"time", "时间同步", show(kInfoClock)},
      {"settings", "设置连接参数", show(kInfoSettings)},
      {"refresh=time", "刷新手机时间", [this](std::string_view) { return ReadClock(); }},
      {"detect", "自动检测手机连接", [this](std::string_view) { return Detect(); }},
      {"help", "操作说明", show(kInfoHelp)},
      {"port=", "设置为当前使用设备",
       [this](std::string_view number) -> Reply {
         SelectPort(number);
         return Outcome::kRedraw;
       }},
      {"sync=internet", "与Internet时间服务器同步", [this](std::string_view) { return SyncInternet(); }},
      {"sync=local", "与系统时间同步",
       [](std::string_view) { return Reply::PhoneWork(SyncWithSystemClock, Outcome::kRedraw); }},
      {"setport", "", [this](std::string_view, std::string_view posted) { return ApplySettingsForm(posted); }},
      {kSystemFolderCommand, "", [this](std::string_view) { return PickSystemFolder(); }},
  });
}

Outcome InfoPage::ApplySettingsForm(std::string_view posted) {
  // Without a form (the address opened by hand) the page is only shown again.
  if (posted.empty()) return Outcome::kRedraw;
  const std::vector<FormField> form = DecodeForm(posted);
  ConnectionSettings& c = ConnectionSettingsInUse();
  Settings& settings = Settings::Global();
  int disable_extension = 0;
  if (FormValue(form, "EXT")) {
    MessageAnswer answer = Ui::MessageBox(
        "如果禁止使用扩展指令，软件将不能使用通讯录、文件管理等功能，请确认是否继续？",
        MessageIcon::kQuestion, MessageButtons::kYesNo);
    // Nothing changes, in memory or in the settings file; the form shows the old values.
    if (answer != MessageAnswer::kYes) return Outcome::kRedraw;
    disable_extension = 1;
  }
  c.disable_extension = disable_extension;
  settings.SetInt("Settings", "DisableExtension", c.disable_extension);
  // "红外线" (the infrared device) is port 0; "COMn" is port n.
  c.port = 0;
  auto number = [](std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  };
  if (std::optional<std::string> port = FormValue(form, "portnum"); port && port->starts_with("COM"))
    c.port = number(std::string_view(*port).substr(3));
  settings.SetInt("Settings", "Port", c.port);
  if (std::optional<std::string> rate = FormValue(form, "baudrate")) {
    c.baud_rate = number(*rate);
    settings.SetInt("Settings", "BaudRate", c.baud_rate);
  }
  c.dtr = FormValue(form, "DTR") ? 1 : 0;
  settings.SetInt("Settings", "DTR", c.dtr);
  c.disconnect_on_error = FormValue(form, "DOE") ? 1 : 0;
  settings.SetInt("Settings", "DisconnectOnError", c.disconnect_on_error);
  DisconnectPhone();
  Ui::MessageBox("连接参数已更改成功。", MessageIcon::kInformation, MessageButtons::kOk);
  return Outcome::kKeep;
}

Outcome InfoPage::PickSystemFolder() {
  std::string folder = SystemFolder();
  if (!BrowseForFolder("选择系统所在目录", folder)) return Outcome::kKeep;
  if (folder.empty() || folder.back() != '/') folder += '/';
  Settings::Global().SetString("Settings", "SystemFolder", folder);
  Ui::MessageBox("系统目录已更改到:\r\n" + folder + "\r\n重新启动本程序后生效。", MessageIcon::kInformation, MessageButtons::kOk);
  return Outcome::kKeep;
}

std::string InfoPage::Document() const {
  return InfoPageHtml(mode_, readings_, detection_, phone_clock_, ConnectionSettingsInUse());
}

void InfoPage::SelectPort(std::string_view number) {
  int port = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), port);
  (void)end;
  // Only a port of the detection table can be chosen; anything else changes nothing.
  if (error != std::errc() || port < 0 || port >= kDetectPorts) return;
  ConnectionSettings& c = ConnectionSettingsInUse();
  c.port = port;
  c.baud_rate = detection_.DetectedBaudRate[port];
  Settings::Global().SetInt("Settings", "Port", c.port);
  Settings::Global().SetInt("Settings", "BaudRate", c.baud_rate);
}

Reply InfoPage::ReadInformation() {
  return Reply::PhoneWork(ReadPhoneReadings, [this](PhoneReadings read) {
    readings_ = std::move(read);
    mode_ = kInfoReadings;
    return Outcome::kRedraw;
  });
}

Reply InfoPage::Detect() {
  // The test starts from the last table: a port found before keeps its speed.
  return Reply::Work([table = detection_]() mutable { return DetectConnections(std::move(table)); },
                     [this](DetectionTable table) {
                       mode_ = kInfoDetection;
                       detection_ = table;
                       return Outcome::kRedraw;
                     });
}

Reply InfoPage::ReadClock() {
  return Reply::Work(ReadPhoneClock, [this](std::optional<SystemTime> clock) {
    mode_ = kInfoClock;
    phone_clock_ = clock.value_or(SystemTime{});
    return Outcome::kRedraw;
  });
}

Reply InfoPage::SyncInternet() {
  return Reply::Work(SyncWithInternetClock, [this](InternetSync sync) {
    if (!sync.answered) return Outcome::kKeep;
    if (sync.written) phone_clock_ = *sync.written;
    return Outcome::kRedraw;
  });
}

std::unique_ptr<PageModule> MakeInfoPage() { return std::make_unique<InfoPage>(); }

}  // namespace phonaria
