/*
 * Passes bytes both ways between a pty and a device while the speed set on the pty equals one
 * agreed speed, and drops them otherwise. The constructor starts the copying thread only after
 * both ends are open, so a failure leaves ok_ false and no thread. The thread polls both ends
 * until the destructor sets stop_.
 */
#include "tests/info/line_speed_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace phonaria {

namespace {

// An unlisted speed gives 0, which matches no real agreed speed.
int SpeedValue(speed_t s) {
  switch (s) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
  }
}

speed_t SpeedCode(int baud) {
  switch (baud) {
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    default: return B115200;
  }
}

// Raw mode keeps the terminal layer from echoing or rewriting bytes.
void MakeRaw(int fd, int baud) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  cfsetspeed(&t, SpeedCode(baud));
  tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

LineSpeedRelay::LineSpeedRelay(const std::string& device, int baud) : baud_(baud) {
  char name[128] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
  path_ = name;
  // With an agreed speed of 57600 nothing passes until the program changes this.
  MakeRaw(slave_, 115200);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  device_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (device_ < 0) return;
  MakeRaw(device_, baud_);
  ok_ = true;
  thread_ = std::thread([this] { Run(); });
}

// The thread is joined before the descriptors it uses are closed.
LineSpeedRelay::~LineSpeedRelay() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (int fd : {master_, slave_, device_})
    if (fd >= 0) ::close(fd);
}

// On Linux the master reports the settings made on the slave, so this sees the program's speed.
int LineSpeedRelay::HostSpeed() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) return 0;
  return SpeedValue(cfgetospeed(&t));
}

void LineSpeedRelay::Run() {
  char buffer[4096];
  while (!stop_) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {device_, POLLIN, 0}};
    // The 50 ms limit bounds how long the destructor waits for the thread.
    if (::poll(fds, 2, 50) <= 0) continue;
    const bool carried = HostSpeed() == baud_;
    if (fds[0].revents & POLLIN) {
      // Bytes are read at a wrong speed too, so they are lost and do not arrive later.
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0 && carried) (void)!::write(device_, buffer, static_cast<size_t>(n));
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      ::usleep(10000);
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = ::read(device_, buffer, sizeof buffer);
      if (n > 0 && carried) (void)!::write(master_, buffer, static_cast<size_t>(n));
    } else if (fds[1].revents & (POLLHUP | POLLERR)) {
      ::usleep(10000);
    }
  }
}

}  // namespace phonaria
