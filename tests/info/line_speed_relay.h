// A serial cable that carries only one line speed: a pty whose bytes reach the device
// behind it (a simulated phone) only while the program has set the agreed speed, as a
// phone fixed at that speed hears nothing but noise at any other.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace phonaria {

class LineSpeedRelay {
 public:
  // `device`: the phone's device path; `baud`: the one speed that gets through.
  LineSpeedRelay(const std::string& device, int baud);
  ~LineSpeedRelay();
  LineSpeedRelay(const LineSpeedRelay&) = delete;
  LineSpeedRelay& operator=(const LineSpeedRelay&) = delete;

  bool ok() const { return ok_; }
  // The device path the program opens.
  const std::string& path() const { return path_; }

 private:
  void Run();
  int HostSpeed() const;

  int baud_;
  int master_ = -1;
  int slave_ = -1;   // kept open so that the pty lives between the program's opens
  int device_ = -1;
  std::string path_;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace phonaria
