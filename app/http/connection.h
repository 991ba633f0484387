// One client connection of the HTTP server, owned by whoever holds it: the front while it
// waits for a request's head, a worker while the request is served. Closing is the
// destructor's.
#pragma once

#include <cstddef>
#include <string>

namespace phonaria {

class Connection {
 public:
  // Takes `fd` (a connected socket); reads its peer's address.
  explicit Connection(int fd);
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd() const { return fd_; }
  // The peer's address as text ("127.0.0.1", "::1"); empty when unknown.
  const std::string& client() const { return client_; }

  // Bytes read from the socket that no request has taken yet: the head being gathered, or
  // what a client sent beyond its last request.
  std::string received;
  // True once the connection has carried a request of the program's session.
  bool trusted = false;
  // Requests served on it so far.
  std::size_t served = 0;

 private:
  int fd_ = -1;
  std::string client_;
};

}  // namespace phonaria
