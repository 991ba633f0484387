// Connections while they wait for a request's head: new ones, and kept-alive ones between
// their requests. One thread of its own gathers every head, so a client that sends slowly,
// or not at all, holds no worker: the head must be complete within its limits (bytes, lines)
// and its deadline, and a client may keep only so many connections waiting, its oldest
// waiting one giving way to a new one. A complete head goes to `dispatch`, which finds it a
// worker; one it cannot place is answered 503.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "app/http/connection.h"
#include "app/http/request_head.h"

namespace phonaria {

class ConnectionFront {
 public:
  struct Limits {
    HeadLimits head = {};
    // From the connection's arrival (or the end of its last request) to its head's end.
    std::chrono::milliseconds head_deadline{std::chrono::seconds(10)};
    // A kept-alive connection that sends nothing for this long is closed.
    std::chrono::milliseconds keep_alive{std::chrono::seconds(5)};
    // Connections of one client address waiting for their heads at once.
    std::size_t waiting_per_client = 256;
    // How long a new connection is sure of its place: a client that opens connections faster
    // than the front reads heads makes its own newest ones give way, never a connection that
    // has only just come (a click's, which sends its head at once). The session's own
    // connections take the place of an outside one even then.
    std::chrono::milliseconds settling{std::chrono::seconds(1)};
    // A newcomer for which a full client has no place is on trial: outside the client's count
    // it has this long for its head (a click sends it at once), then it is answered 408 and
    // closed. At most `on_trial_max` connections are on trial at once; beyond, a newcomer
    // without a place is closed.
    std::chrono::milliseconds trial{250};
    std::size_t on_trial_max = 1024;
  };

  // Runs a request: the connection holds its complete head (`head_length` bytes at the start
  // of `received`). False when no worker can take it (it is then answered 503 and closed).
  using Dispatch = std::function<bool(std::shared_ptr<Connection> connection, std::size_t head_length)>;

  ConnectionFront(Limits limits, Dispatch dispatch);
  ~ConnectionFront();
  ConnectionFront(const ConnectionFront&) = delete;
  ConnectionFront& operator=(const ConnectionFront&) = delete;

  // A new connection (any thread).
  void Adopt(int fd);
  // A connection whose request has been answered and that may carry another (any thread).
  void Resume(Connection connection);
  // Closes every waiting connection and ends the thread; later connections are closed.
  void Stop();

  // Connections waiting now (for tests).
  std::size_t waiting() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace phonaria
