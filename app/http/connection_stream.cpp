/*
 * Feeds one request to the HTTP library, first from the bytes already in connection_.received,
 * then from chunks received into that same buffer once offset_ reaches its end. Answers go
 * straight to the socket, each wait bounded by a timeout. Failures stick: after broken_ or
 * over_cap_ is set, read returns -1 on every later call. Finish belongs after the last read,
 * because it drops what offset_ has passed and leaves the rest for the connection's next request.
 */
#include "app/http/connection_stream.h"

#include "app/http/security_headers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace phonaria {

namespace {

// How much is read from the socket at a time; the server reads heads byte by byte.
constexpr std::size_t kReadChunk = 16 * 1024;

const std::string kOverCap = ClosingAnswer(413, "Payload Too Large");

// For a family other than IPv4 and IPv6, `ip` becomes empty and `port` keeps the caller's value.
void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

}  // namespace

// Only a reference is kept, so the connection must outlive the stream.
ConnectionStream::ConnectionStream(Connection& connection, std::size_t head_length, Limits limits)
    : connection_(connection), head_length_(head_length), limits_(limits) {}

// Hang-up and error count as ready, so that the caller's next recv or send reports them instead of
// waiting out the timeout. An interrupted poll starts again with the full timeout.
bool ConnectionStream::WaitFor(short events, std::chrono::milliseconds timeout) const {
  pollfd entry{connection_.fd(), events, 0};
  for (;;) {
    const int n = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

// Buffered bytes answer at once; polling for them would time out when the client has already sent
// everything.
bool ConnectionStream::is_readable() const {
  return offset_ < connection_.received.size() || WaitFor(POLLIN, limits_.read_timeout);
}

bool ConnectionStream::is_writable() const {
  if (broken_ || over_cap_) return false;
  if (!WaitFor(POLLOUT, limits_.write_timeout)) return false;
  // A client that has gone away can still be written to once; its end of file says so.
  char byte;
  // Peeking leaves the byte for the next read. Only 0, the end of file, means gone; -1, as when
  // nothing is pending, still counts as writable.
  const ssize_t peeked = ::recv(connection_.fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return peeked != 0;
}

// One call never joins buffered and fresh bytes: with 10 left in the buffer and 4096 asked for, it
// returns 10.
ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (over_cap_ || broken_ || size == 0) return -1;
  std::string& received = connection_.received;
  if (offset_ >= received.size()) {
    // Everything received was taken: read more (keeping only what is still unread).
    received.clear();
    offset_ = 0;
    if (!WaitFor(POLLIN, limits_.read_timeout)) {
      broken_ = true;
      return -1;
    }
    received.resize(kReadChunk);
    ssize_t n;
    do {
      n = ::recv(connection_.fd(), received.data(), received.size(), MSG_DONTWAIT);
    } while (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(POLLIN, limits_.read_timeout))));
    // Cut back to what arrived, or the unused tail of the chunk would pass for received bytes.
    received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (n <= 0) {
      broken_ = true;
      // End of file gives 0 and an error -1, but either way the connection can carry no further
      // request.
      return n == 0 ? 0 : -1;
    }
  }
  std::size_t count = std::min(size, received.size() - offset_);
  // What lies past the head is body (or the next request, which the server does not read).
  const std::size_t consumed_before = offset_;
  const std::size_t head_left = consumed_before < head_length_ ? head_length_ - consumed_before : 0;
  if (count > head_left) {
    const std::size_t body = count - head_left;
    // Tested before the copy, so no byte of the read that passes the cap reaches the caller; a
    // total equal to the cap is still accepted.
    if (body_read_ + body > limits_.max_body) {
      over_cap_ = true;
      // Sent through SendAll because write discards its data once over_cap_ is set.
      SendAll(kOverCap.data(), kOverCap.size());
      return -1;
    }
    body_read_ += body;
  }
  std::copy_n(received.data() + offset_, count, ptr);
  offset_ += count;
  return static_cast<ssize_t>(count);
}

// The timeout bounds each wait, not the whole transfer. A partial send moves on: if 4096 of 10000
// bytes go out, the next round offers the other 5904.
bool ConnectionStream::SendAll(const char* data, std::size_t size) {
  while (size > 0) {
    if (!WaitFor(POLLOUT, limits_.write_timeout)) return false;
    const ssize_t n = ::send(connection_.fd(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  // The answer to a body over its cap has gone out already; the server's own goes nowhere.
  if (over_cap_) return static_cast<ssize_t>(size);
  if (broken_) return -1;
  if (!SendAll(ptr, size)) {
    // Part of the data may have gone out already, so nothing more may follow it on this
    // connection.
    broken_ = true;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // When the lookup fails, both outputs keep the caller's values.
  if (::getpeername(connection_.fd(), reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(connection_.fd(), reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressOf(address, ip, port);
}

::socket_t ConnectionStream::socket() const { return connection_.fd(); }

void ConnectionStream::Finish() {
  // With 300 bytes received and 120 read, 180 stay; resetting offset_ makes a second call erase
  // nothing.
  connection_.received.erase(0, offset_);
  offset_ = 0;
}

}  // namespace phonaria
