/*
 * Gives the phone a pseudo-terminal as its serial line and writes to it at the pace of a real one.
 * Open must succeed before the line is used; it keeps both ends, the master for the phone's own
 * traffic and the slave as the device whose path the host opens. Write takes its pace from
 * HostSpeed, and LineMicros turns byte counts into time.
 */
#include "sim/pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace phonesim {

namespace {

// 0 stands for a speed not in the list; LineMicros then gives 0 and Write does not pace.
int SpeedValue(speed_t s) {
  switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    default: return 0;
  }
}

}  // namespace

// 490 bytes at 57600 take 490 * 10 * 1000000 / 57600 = 85069 microseconds, rounded down.
long LineMicros(size_t n, int speed) {
  if (speed <= 0) return 0;
  return static_cast<long>(n * 10 * 1000000ull / static_cast<unsigned long long>(speed));
}

PtyPort::~PtyPort() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

bool PtyPort::Open(std::string* error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    *error = std::string("cannot open a pty: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    *error = "cannot name the pty";
    return false;
  }
  slave_path_ = name;
  slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) {
    *error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  termios t{};
  tcgetattr(slave_, &t);
  // Raw mode turns off echo; with it on, the phone's answers would come back to it as input.
  cfmakeraw(&t);
  cfsetspeed(&t, B115200);
  tcsetattr(slave_, TCSANOW, &t);
  return true;
}

int PtyPort::HostSpeed() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) return 0;
  return SpeedValue(cfgetospeed(&t));
}

void PtyPort::ReleaseExclusive() {
  if (slave_ >= 0) ioctl(slave_, TIOCNXCL);
}

bool PtyPort::Write(std::span<const uint8_t> data, Pacing pacing, const std::atomic<bool>* stop) {
  size_t pos = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Pacing keeps a schedule rather than sleeping a fixed time per piece, so that the
  // scheduler's oversleeping does not add up over a long answer.
  auto line_free_at = std::chrono::steady_clock::now();
  if (pacing == Pacing::kWhole) {
    line_free_at += std::chrono::microseconds(LineMicros(data.size(), HostSpeed()));
    std::this_thread::sleep_until(line_free_at);
  }
  while (pos < data.size()) {
    if (stop && *stop) return false;
    size_t n = data.size() - pos;
    int speed = pacing == Pacing::kStream ? HostSpeed() : 0;
    // A piece of 64 bytes takes 5555 microseconds at 115200. The speed is read again for each
    // piece, so a change by the host counts from the next one.
    if (speed > 0) n = std::min<size_t>(n, 64);
    ssize_t w = write(master_, data.data() + pos, n);
    if (w > 0) {
      pos += static_cast<size_t>(w);
      if (speed > 0) {
        line_free_at += std::chrono::microseconds(LineMicros(static_cast<size_t>(w), speed));
        std::this_thread::sleep_until(line_free_at);
      }
      // The three seconds limit a pause, not the whole text: any progress starts them again.
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() > deadline) return false;  // nobody reads: the bytes are lost
    // The 20 ms limit lets the loop look at `stop` while the buffer is full.
    pollfd p{master_, POLLOUT, 0};
    poll(&p, 1, 20);
  }
  return true;
}

}  // namespace phonesim
