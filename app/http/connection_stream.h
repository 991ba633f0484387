// The server's reading and writing of one request on a connection whose head the front has
// already gathered: the head is read from what was received, the body from the socket. The
// body is counted as it arrives, chunked or not: one that goes over its cap is answered 413
// at once, and the request ends without reaching a handler (nothing is stored of it).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

#include <httplib.h>

#include "app/http/connection.h"

namespace phonaria {

class ConnectionStream : public httplib::Stream {
 public:
  struct Limits {
    std::size_t max_body = std::size_t{64} << 20;
    std::chrono::milliseconds read_timeout{5000};
    std::chrono::milliseconds write_timeout{5000};
  };

  // Serves the request whose head is the first `head_length` bytes of `connection.received`.
  ConnectionStream(Connection& connection, std::size_t head_length, Limits limits);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  ::socket_t socket() const override;

  // True when the body went over its cap (and was answered 413).
  bool body_over_cap() const { return over_cap_; }
  // True when the connection cannot carry another request: the client closed it, a read or
  // write failed, or the body was cut off.
  bool broken() const { return broken_ || over_cap_; }
  // Hands what was received beyond this request back to the connection.
  void Finish();

 private:
  bool WaitFor(short events, std::chrono::milliseconds timeout) const;
  bool SendAll(const char* data, std::size_t size);

  Connection& connection_;
  const std::size_t head_length_;
  const Limits limits_;
  std::size_t offset_ = 0;     // of the next unread byte in connection_.received
  std::size_t body_read_ = 0;  // bytes read past the head
  bool over_cap_ = false;
  bool broken_ = false;
};

}  // namespace phonaria
