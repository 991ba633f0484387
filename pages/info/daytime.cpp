/*
 * Asks a daytime server for the time and turns its answer into a value for the phone's clock.
 * QueryDaytimeServer collects the raw reply and the moment it arrived, ParseDaytimeReply checks
 * the text and yields UTC seconds, and PhoneTimeFromUtc adds the seconds passed since then and
 * converts to local time. For an Internet time the caller runs them in that order and works out
 * the delay itself from the stored moment. No state is kept between calls.
 */
#include "pages/info/daytime.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace phonaria {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table, so it must be 1 to 12; ParseDaytimeReply checks that before it
  // calls.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Closes the socket on every path out of the query.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

int Milliseconds(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Never negative, because poll() takes a negative timeout as a wait without end; a deadline
  // already past gives 0, a single look.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool ConnectWithin(int fd, const addrinfo& address, std::chrono::steady_clock::time_point deadline) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd p{fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, Milliseconds(deadline));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // A non-blocking connect makes the socket writable on failure as well as on success, so SO_ERROR
  // decides which it was.
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

std::optional<std::time_t> ParseDaytimeReply(std::string_view reply) {
  // sscanf needs a terminated text; the answer is at most a few hundred bytes.
  const std::string text(reply.substr(0, 512));
  long mjd = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int health = 0, dst = 0, leap = 0;
  const int fields = std::sscanf(text.c_str(), " %ld %2d-%2d-%2d %2d:%2d:%2d %d %d %d", &mjd, &year, &month,
                                 &day, &hour, &minute, &second, &dst, &leap, &health);
  // The date and time end with the seventh field; the three after it may be missing. "55102
  // 09-09-28 12:34:56" fills seven and is read as 2009.
  if (fields < 7) return std::nullopt;
  if (year < 0 || year > 99 || month < 1 || month > 12) return std::nullopt;
  year += 2000;
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  // Second 60 is a leap second; it carries into the next minute like any other.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return std::nullopt;
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // timegm takes the fields as UTC whatever the machine's time zone, and carries a second of 60:
  // 23:59:60 on 31 December becomes 00:00:00 on 1 January.
  const std::time_t moment = ::timegm(&utc);
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  return moment;
}

SystemTime PhoneTimeFromUtc(std::time_t utc, unsigned elapsed_seconds) {
  const std::time_t moment = utc + static_cast<std::time_t>(elapsed_seconds);
  std::tm local{};
  ::localtime_r(&moment, &local);
  SystemTime t = DateTimeFromTm(local);
  t.year %= 100;  // the phone's clock takes a two-digit year
  return t;
}

DaytimeAnswer QueryDaytimeServer(const std::string& host, int port, std::chrono::milliseconds timeout) {
  DaytimeAnswer answer;
  if (host.empty() || port <= 0 || port > 65535) return answer;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return answer;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

  // Covers connecting alone; receiving gets a deadline of its own.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The first address of the host, as the time server is expected to answer there.
  Socket socket(::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol));
  if (socket.fd() < 0 || !ConnectWithin(socket.fd(), *found, deadline)) return answer;

  // The answer is one short line; collect until it is complete, the server closes,
  // 256 bytes have come or the time is up.
  const auto receive_deadline = std::chrono::steady_clock::now() + timeout;
  std::string reply;
  char buffer[257];
  while (reply.size() < 256) {
    pollfd p{socket.fd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, Milliseconds(receive_deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::recv(socket.fd(), buffer, 256 - reply.size(), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
    // The reply may open with a line end, so only one that follows visible text completes it;
    // otherwise such a reply would be cut off at its first byte.
    const std::size_t content = reply.find_first_not_of(" \t\r\n");
    if (content != std::string::npos && reply.find('\n', content) != std::string::npos) break;
  }
  // Taken from the steady clock, so a change of the system time does not distort the age the
  // caller computes.
  answer.received = std::chrono::steady_clock::now();
  answer.reply = std::move(reply);
  return answer;
}

}  // namespace phonaria
