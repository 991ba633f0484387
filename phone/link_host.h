// What the phone link needs from the program around it: the two status-bar
// texts, message boxes and the connection settings. The application provides
// its own implementation; StderrLinkHost serves command-line use.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace phonaria {

enum class MessageIcon { kInformation, kQuestion, kWarning };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kAbortRetryIgnore };
// Numbered as the program's dialog results (1 OK, 2 Cancel); the shell page answers by name.
enum class MessageAnswer { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

// The connection values of the [Settings] section.
struct ConnectionSettings {
  int port = 1;                 // 0 = infrared device, 1..8 = COM1..COM8
  int baud_rate = 115200;
  int dtr = 0;
  int disable_extension = 0;
  int disconnect_on_error = 1;
  std::array<std::string, 8> com_devices = {"/dev/ttyS0",   "/dev/ttyS1",   "/dev/ttyS2",
                                            "/dev/ttyS3",   "/dev/ttyUSB0", "/dev/ttyUSB1",
                                            "/dev/ttyACM0", "/dev/ttyACM1"};
  std::string ir_device = "/dev/ircomm0";

  // Device path of a port number; empty when the number has no device.
  std::string DevicePath(int port_number) const {
    if (port_number == 0) return ir_device;
    if (port_number >= 1 && port_number <= 8) return com_devices[port_number - 1];
    return {};
  }
};

class LinkHost {
 public:
  virtual ~LinkHost() = default;
  // Work-status pane text.
  virtual void SetStatusText(std::string_view text) = 0;
  // Phone pane text; nullopt clears the pane.
  virtual void SetPhoneStatusText(std::optional<std::string_view> text) = 0;
  // Shows a modal message box (texts break lines at "\r" and "\r\n") and waits for the answer.
  virtual MessageAnswer MessageBox(std::string_view text, MessageIcon icon,
                                   MessageButtons buttons) = 0;
  // Current connection settings.
  virtual ConnectionSettings Settings() = 0;
};

// Prints status texts and message boxes to stderr and answers every box with its
// default (first) button. The settings are whatever was given to it.
class StderrLinkHost : public LinkHost {
 public:
  StderrLinkHost() = default;
  explicit StderrLinkHost(ConnectionSettings settings) : settings_(std::move(settings)) {}

  void SetStatusText(std::string_view text) override;
  void SetPhoneStatusText(std::optional<std::string_view> text) override;
  MessageAnswer MessageBox(std::string_view text, MessageIcon icon,
                           MessageButtons buttons) override;
  ConnectionSettings Settings() override;
  void SetSettings(ConnectionSettings settings);

 private:
  std::mutex mutex_;
  ConnectionSettings settings_;
};

// The host used by ConnectPhone. Never null: a process-wide StderrLinkHost
// serves until the application installs its own (nullptr restores that default).
LinkHost& GetLinkHost();
void SetLinkHost(LinkHost* host);

}  // namespace phonaria
