// What the information page shows, and its document: the phone's readings, the
// detection table, the phone clock, and the connection settings the form offers.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "phone/folder_entry.h"
#include "phone/link_host.h"

namespace phonaria {

// Views of the page (InfoMode).
enum InfoView : int { kInfoReadings = 0, kInfoDetection = 1, kInfoHelp = 2, kInfoClock = 3, kInfoSettings = 4 };

// Detection result of one port (PortStatus).
enum PortState : int {
  kPortUntested = 0,
  kPortPhone = 1,
  kPortInUse = -1,
  kPortMissing = -2,
  kPortSilent = -3,
  kPortUnknownDevice = -4,
  kPortNoPermission = -5,  // the device exists but this user may not open it
};

inline constexpr int kDetectPorts = 9;  // 0 = infrared, 1..8 = COM1..COM8
inline constexpr std::array<int, 4> kBaudRates = {19200, 38400, 57600, 115200};

// The last readings of the phone; texts come from the phone as it answered.
struct PhoneReadings {
  std::string manufacturer, model, revision, imei, imsi;
  std::string batteryText;
  int batteryLevel = -1;  // 0..100, -1 without a reading
  std::string signalText;
  int signalBars = 0;  // 0..4
  int contactCount = 0, contactCapacity = 0, calendarCount = 0;
  int smsSimUsed = 0, smsSimTotal = 0, smsPhoneUsed = 0, smsPhoneTotal = 0;
  std::string serviceCenter;
  int phonebookSimUsed = 0, phonebookSimTotal = 0, phonebookPhoneUsed = 0, phonebookPhoneTotal = 0;
};

struct DetectionTable {
  std::array<int, kDetectPorts> PortStatus{};
  std::array<int, kDetectPorts> DetectedBaudRate{};
};

// The connection settings as the form shows them.

// Battery answer (connection status, charge) -> text and level of the page.
void BatteryReading(int status, int charge, std::string* text, int* level);
// Signal answer (rssi) -> text and number of bars of the page.
void SignalReading(int rssi, std::string* text, int* bars);

// The seven pictures of the battery gauge for a level 0..100.
std::string BatteryGaugeHtml(int level);
// The picture of a signal with `bars` bars (0..4).
std::string SignalImageHtml(int bars);

// The whole document of the page in view `mode`.
std::string InfoPageHtml(int mode, const PhoneReadings& readings, const DetectionTable& detection,
                         const SystemTime& phone_clock, const ConnectionSettings& connection);

}  // namespace phonaria
