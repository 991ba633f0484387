/*
 * Drives a terminal device through non-blocking descriptors, with poll supplying the time-outs.
 * Open claims the device, sets up the line and only then stores the descriptor; the other
 * operations work on that descriptor until Close resets it to -1. Received bytes pass from the
 * device through Fill into pending_, and ReadSome hands them out from pending_pos_, so one read
 * from the device can serve several calls. Write bypasses that buffer. Speed changes and traffic
 * are also reported to the transcript when one is set.
 */
#include "phone/serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "formats/byte_view.h"


namespace phonaria {
namespace {

// termios takes speed codes, not plain numbers. A rate outside this table gives nullopt, which
// Open and SetBaud turn into a failure before they change the line.
std::optional<speed_t> SpeedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return std::nullopt;
  }
}

LinkError ErrorOfErrno(int error) {
  switch (error) {
    // EBUSY is what open reports while another holder has set the terminal's exclusive flag.
    case EBUSY:
    case EWOULDBLOCK:
      return LinkError::kPortInUse;
    case EACCES:
    case EPERM:
      return LinkError::kNoPermission;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return LinkError::kNoDevice;
    default:
      return LinkError::kDeviceFailed;
  }
}

using Clock = std::chrono::steady_clock;

int MillisLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped because poll takes a negative time-out as an endless wait. Fractions are cut off, so
  // 0.9 ms left counts as expired.
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::string DeviceGroupName(const std::string& path) {
  constexpr const char* kUsualGroup = "dialout";
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return kUsualGroup;
  std::vector<char> buffer(4096);
  group entry{};
  group* found = nullptr;
  // getgrgid_r can return 0 and still leave found null when the group id has no entry, hence both
  // tests. The name lies inside buffer and is copied into the returned string.
  if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->gr_name == nullptr || *found->gr_name == '\0')
    return kUsualGroup;
  return found->gr_name;
}

LinkError SerialPort::Open(const std::string& path, int baud, bool dtr) {
  // Runs before the arguments are checked, so even a call with a bad path or speed ends an earlier
  // connection.
  Close();
  const std::optional<speed_t> speed = SpeedOf(baud);
  if (path.empty()) return LinkError::kNoDevice;
  if (!speed) return LinkError::kDeviceFailed;
  // O_NONBLOCK keeps open from waiting for a carrier and lets reads and writes return at once;
  // O_NOCTTY keeps the device from becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrorOfErrno(errno);
  auto fail = [&](LinkError error) {
    ::close(fd);
    return error;
  };
  if (!isatty(fd)) return fail(LinkError::kNoDevice);
  // Two locks: flock keeps out programs that also take it, TIOCEXCL makes later opens of the
  // terminal fail.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(LinkError::kPortInUse);
  if (::ioctl(fd, TIOCEXCL) != 0) return fail(LinkError::kDeviceFailed);

  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    ::ioctl(fd, TIOCNXCL);
    return fail(LinkError::kDeviceFailed);
  }
  // Raw 8 data bits, one stop bit; parity kept as the port has it but never checked.
  const tcflag_t parity = tio.c_cflag & (PARENB | PARODD);
  // cfmakeraw clears PARENB, which is why parity was saved above and is put back two lines down.
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS | HUPCL | PARENB | PARODD);
  tio.c_cflag |= CS8 | CLOCAL | CREAD | parity;
  tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY | IGNPAR | PARMRK);
  // With both at 0 a read returns immediately, leaving all waiting to poll in Fill.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, *speed);
  cfsetospeed(&tio, *speed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    ::ioctl(fd, TIOCNXCL);
    return fail(LinkError::kDeviceFailed);
  }
  // Modem lines: RTS on, DTR as asked. Devices without modem lines (pseudo
  // terminals, some infrared drivers) refuse these; that is not an error.
  int rts = TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &rts);
  int dtr_bit = TIOCM_DTR;
  ::ioctl(fd, dtr ? TIOCMBIS : TIOCMBIC, &dtr_bit);
  tcflush(fd, TCIOFLUSH);

  // Set only after every step that can fail, so a failed Open leaves IsOpen false.
  fd_ = fd;
  baud_ = baud;
  pending_.clear();
  pending_pos_ = 0;
  if (transcript_) {
    std::string text = std::to_string(baud);
    transcript_('b', BytesOf(text));
  }
  return LinkError::kNone;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  // The exclusive flag belongs to the terminal, not to this descriptor: clear it
  // so the next open (ours or another program's) is not refused.
  ::ioctl(fd_, TIOCNXCL);
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  pending_.clear();
  pending_pos_ = 0;
}

bool SerialPort::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  // Write time-out: 200 ms plus twice the time the line takes to carry the bytes (10 bits a byte).
  const long line_ms = baud_ > 0 ? static_cast<long>(bytes.size()) * 20000 / baud_ : 0;
  // 960 bytes at 9600 baud give 960 * 20000 / 9600 = 2000 ms, so the limit is 2200 ms.
  const auto deadline = Clock::now() + std::chrono::milliseconds(200 + line_ms);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    pollfd p{fd_, POLLOUT, 0};
    int left = MillisLeft(deadline);
    if (left == 0) break;
    int r = ::poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
  }
  // Bytes sent before a failure are recorded too, though the call then returns false.
  if (transcript_ && done > 0) transcript_('w', bytes.first(done));
  return done == bytes.size();
}

int SerialPort::Fill(int timeout_ms) {
  if (pending_pos_ >= pending_.size()) {
    pending_.clear();
    pending_pos_ = 0;
  }
  // One fixed deadline for the whole loop, so a wait interrupted by a signal does not start over.
  // A time-out of 0 still tries one read.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    std::uint8_t chunk[4096];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      pending_.insert(pending_.end(), chunk, chunk + n);
      if (transcript_) transcript_('r', std::span(chunk, static_cast<std::size_t>(n)));
      return 1;
    }
    if (n < 0 && errno == EINTR) continue;
    // A raw terminal without data reads 0 (or EAGAIN); anything else is a
    // device error, such as EIO once the other side of the line is gone.
    if (n < 0 && errno != EAGAIN) return -1;
    const int left = MillisLeft(deadline);
    if (left == 0) return 0;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    // Tested before giving up on a hang-up, so data that arrived ahead of it is still read.
    if (p.revents & POLLIN) continue;
    return -1;  // hang-up or error with nothing to read
  }
}

long SerialPort::ReadSome(std::span<std::uint8_t> out, int timeout_ms) {
  if (fd_ < 0) return -1;
  if (out.empty()) return 0;
  if (pending_pos_ >= pending_.size()) {
    int filled = Fill(timeout_ms);
    if (filled <= 0) return filled;
  }
  // With 10 bytes pending and room for 4, three calls return 4, 4 and 2; the last does not wait to
  // fill the rest.
  std::size_t n = std::min(out.size(), pending_.size() - pending_pos_);
  std::memcpy(out.data(), pending_.data() + pending_pos_, n);
  pending_pos_ += n;
  return static_cast<long>(n);
}

bool SerialPort::ReadExact(std::span<std::uint8_t> out, int timeout_ms) {
  std::size_t got = 0;
  while (got < out.size()) {
    long r = ReadSome(out.subspan(got), timeout_ms);
    // Bytes already taken stay in out and are not put back, so a retry continues after them in the
    // stream.
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

void SerialPort::Purge() {
  // Both levels must go: dropping only the kernel's queues would leave old bytes to be taken for a
  // new answer.
  pending_.clear();
  pending_pos_ = 0;
  if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

bool SerialPort::SetBaud(int baud) {
  if (fd_ < 0) return false;
  const std::optional<speed_t> speed = SpeedOf(baud);
  if (!speed) return false;
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return false;
  // Lets queued output leave at the old speed; TCSANOW below would otherwise change the rate under
  // it.
  tcdrain(fd_);
  cfsetispeed(&tio, *speed);
  cfsetospeed(&tio, *speed);
  if (tcsetattr(fd_, TCSANOW, &tio) != 0) return false;
  // Write computes its time-out from this, so it changes only once the line has taken the new
  // speed.
  baud_ = baud;
  if (transcript_) {
    std::string text = std::to_string(baud);
    transcript_('b', BytesOf(text));
  }
  return true;
}

}  // namespace phonaria
