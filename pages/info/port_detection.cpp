/*
 * Tests the infrared device and then COM1 to COM8 for a phone, writing a state for each port it
 * reaches into the caller's table. A throwaway probe first checks that the port opens; one that
 * does is tried through a single PhoneLink, speed by speed, with a ping and then the manufacturer
 * query. A find ends that port's speeds, and the user decides whether the remaining ports follow.
 */
#include "pages/info/port_detection.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "formats/ascii_case.h"
#include "phone/link_error.h"
#include "phone/link_host.h"
#include "phone/phone_link.h"
#include "phone/serial_port.h"

namespace phonaria {

namespace {

// Whether the device can be opened at all; the port state when it cannot.
int AvailabilityOf(int port, const ConnectionSettings& settings) {
  SerialPort probe;
  const LinkError error = probe.Open(settings.DevicePath(port), kBaudRates.back(), false);
  if (error == LinkError::kNone) {
    // Closed before the link opens the same device; kPortUntested tells the caller that testing
    // may go on.
    probe.Close();
    return kPortUntested;
  }
  if (error == LinkError::kNoPermission) return kPortNoPermission;
  // For infrared, any remaining failure but a missing device counts as in use; for a COM port, any
  // but in use counts as missing.
  if (port == 0) return error == LinkError::kNoDevice ? kPortMissing : kPortInUse;
  return error == LinkError::kPortInUse ? kPortInUse : kPortMissing;
}

std::string ProbeText(int port, int baud) {
  if (port == 0) return "检测红外线设备...";
  char text[96];
  std::snprintf(text, sizeof text, "检测端口COM%i, 波特率%i...", port, baud);
  return text;
}

}  // namespace

void DetectPhoneConnections(DetectionTable* table, const std::function<void(int port, int baud)>& save_first) {
  LinkHost& host = GetLinkHost();
  const ConnectionSettings settings = host.Settings();
  table->PortStatus.fill(kPortUntested);
  bool saved = false;
  PhoneLink link;  // the test's own; the program's link stays closed meanwhile

  for (int port = 0; port < kDetectPorts; ++port) {
    const int unavailable = AvailabilityOf(port, settings);
    if (unavailable != kPortUntested) {
      table->PortStatus[port] = unavailable;
      continue;
    }
    // Fastest first; the infrared device has no line speed, so one attempt does.
    const int attempts = port == 0 ? 1 : static_cast<int>(kBaudRates.size());
    for (int k = 0; k < attempts; ++k) {
      // Walks the ascending table backwards: k = 0 gives index 3, 115200, and k = 3 gives 19200.
      const int baud = kBaudRates[kBaudRates.size() - 1 - static_cast<std::size_t>(k)];
      if (!link.Open(port, baud, 0)) continue;
      host.SetStatusText(ProbeText(port, baud));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (link.Ping(15)) {
        const std::optional<std::string> maker = link.ReadManufacturer();
        if (maker && EqualsNoCase(*maker, "SIEMENS")) {
          table->PortStatus[port] = kPortPhone;
          table->DetectedBaudRate[port] = baud;
          if (!saved) {
            saved = true;
            if (save_first) save_first(port, baud);
          }
          // The break leaves only the speed loop, so the link is closed first for the next port to
          // open.
          link.Close(false);
          break;
        }
        table->PortStatus[port] = kPortUnknownDevice;
      } else {
        table->PortStatus[port] = kPortSilent;
      }
      link.Close(false);
    }
    if (table->PortStatus[port] == kPortPhone &&
        host.MessageBox("已成功检测到手机，是否继续测试其它连接设备？", MessageIcon::kQuestion,
                        MessageButtons::kYesNo) != MessageAnswer::kYes)
      break;
  }
  if (link.IsOpen()) link.Close(true);
}

}  // namespace phonaria
