// The serial port, the phone link's lowest layer: a serial (or infrared serial)
// device opened exclusively, raw 8N1 line, poll-based reads with time-outs,
// line-speed changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "phone/link_error.h"

namespace phonaria {

// The group that owns the device at `path`, whose members may open it ("dialout" for the
// usual serial and USB-serial devices; also "dialout" when the device cannot be examined).
std::string DeviceGroupName(const std::string& path);

class SerialPort {
 public:
  // 'w' bytes written, 'r' bytes read, 'b' line speed set (decimal text).
  using Transcript = std::function<void(char what, std::span<const std::uint8_t> bytes)>;

  SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort() { Close(); }

  // Opens `path` exclusively with the line settings: kNone, or why it failed
  // (kPortInUse when another program holds it, kNoDevice when it is missing,
  // kNoPermission when this user may not open it).
  LinkError Open(const std::string& path, int baud, bool dtr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Writes all bytes; the time-out grows with the time the line takes to carry them.
  bool Write(std::span<const std::uint8_t> bytes);
  // Waits up to timeout_ms for data, then returns what is there (at most
  // out.size() bytes): > 0 bytes read, 0 time-out, -1 read error.
  long ReadSome(std::span<std::uint8_t> out, int timeout_ms);
  // Fills `out` exactly, each wait for more bytes limited to timeout_ms.
  bool ReadExact(std::span<std::uint8_t> out, int timeout_ms);
  // Throws away everything received and not yet read, and all unsent output.
  void Purge();
  bool SetBaud(int baud);

  void SetTranscript(Transcript transcript) { transcript_ = std::move(transcript); }

 private:
  // Reads what is available into pending_: 1 data, 0 time-out, -1 device error.
  int Fill(int timeout_ms);

  int fd_ = -1;
  int baud_ = 0;
  std::vector<std::uint8_t> pending_;
  std::size_t pending_pos_ = 0;
  Transcript transcript_;
};

}  // namespace phonaria
