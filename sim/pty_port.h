// The phone's end of the line: a pty pair in raw mode, the host's line speed, paced writing.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace phonesim {

class PtyPort {
 public:
  PtyPort() = default;
  ~PtyPort();
  bool Open(std::string* error);
  const std::string& slave_path() const { return slave_path_; }
  int master_fd() const { return master_; }
  // The speed the host set on its end (termios is shared by both ends), in bits per second.
  int HostSpeed() const;
  // How written bytes reach the host.
  enum class Pacing {
    kNone,     // at once
    kStream,   // no faster than the host's line speed, in pieces of a few dozen bytes
    kWhole,    // no faster than the line speed, handed over whole once the line has carried all
               // of it, as a serial adapter passes on a burst when the line falls quiet
  };
  // Writes all bytes. Gives up (dropping the rest) when the host does not read for a few seconds.
  bool Write(std::span<const uint8_t> data, Pacing pacing, const std::atomic<bool>* stop);
  // Clears an exclusive-use flag the host left on the device, so that it can be opened again.
  void ReleaseExclusive();

  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so the pty survives the host closing and reopening its end
  std::string slave_path_;
};

// Time that n bytes take on the line at `speed` bits per second, 10 bits per byte, in microseconds.
long LineMicros(size_t n, int speed);

}  // namespace phonesim
