/*
 * Ties a connected socket to one owner: the peer's address is read once at construction, moves
 * hand the descriptor on, and the last holder's destructor shuts it down and closes it.
 */
#include "app/http/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace phonaria {

namespace {

std::string PeerAddress(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
  }
  return text;
}

}  // namespace

Connection::Connection(int fd) : fd_(fd), client_(PeerAddress(fd)) {}

Connection::~Connection() {
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
  }
}

// Leaving -1 behind keeps the source's destructor from closing the descriptor that now belongs
// here.
Connection::Connection(Connection&& other) noexcept
    : received(std::move(other.received)),
      trusted(other.trusted),
      served(other.served),
      fd_(std::exchange(other.fd_, -1)),
      client_(std::move(other.client_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The old socket moves into a local that closes it at the end of this block; overwriting fd_
    // directly would leak it.
    Connection dropped(std::move(*this));
    received = std::move(other.received);
    trusted = other.trusted;
    served = other.served;
    fd_ = std::exchange(other.fd_, -1);
    client_ = std::move(other.client_);
  }
  return *this;
}

}  // namespace phonaria
