// Connections waiting for their heads hold no worker: a complete head is dispatched at once
// whatever the others do; heads over their limits or their deadline are answered and
// closed; a client keeps only so many connections waiting; a kept-alive connection comes
// back for its next request.
#include "app/http/connection_front.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace phonaria {
namespace {

using namespace std::chrono_literals;

// The front's limits with `change` applied to the defaults.
template <typename Change>
ConnectionFront::Limits With(Change change) {
  ConnectionFront::Limits limits;
  change(limits);
  return limits;
}

// A loopback listener whose accepted connections go to a front; the test holds the clients.
class Bench {
 public:
  explicit Bench(ConnectionFront::Limits limits, bool take = true)
      : front_(limits, [this, take](std::shared_ptr<Connection> c, std::size_t length) {
          std::lock_guard lock(mutex_);
          heads_.push_back(c->received.substr(0, length));
          if (take) held_.push_back(c);
          changed_.notify_all();
          return take;
        }) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 512);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Bench() {
    front_.Stop();
    for (int fd : clients_) ::close(fd);
    ::close(listener_);
  }

  // A new client connection; the front adopts its server end.
  int Connect() {
    const int fd = OpenClient();
    front_.Adopt(::accept(listener_, nullptr, nullptr));
    return fd;
  }
  // A new client connection that has sent `text` before the front adopts it.
  int ConnectSending(const std::string& text) {
    const int fd = OpenClient();
    Send(fd, text);
    const int accepted = ::accept(listener_, nullptr, nullptr);
    // The bytes are on the server's side before it is adopted.
    pollfd entry{accepted, POLLIN, 0};
    EXPECT_EQ(::poll(&entry, 1, 5000), 1);
    front_.Adopt(accepted);
    return fd;
  }
  static void Send(int fd, const std::string& text) {
    EXPECT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  // What the server wrote before closing, once it has closed (empty after `wait` without).
  static std::string Closing(int fd, std::chrono::milliseconds wait = 5s) {
    std::string text;
    for (auto end = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < end;) {
      pollfd entry{fd, POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return text.empty() ? std::string("closed") : text;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return {};
  }
  // Waits until `count` heads were dispatched.
  bool Dispatched(std::size_t count, std::chrono::milliseconds wait = 5s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [&] { return heads_.size() >= count; });
  }
  std::vector<std::string> heads() {
    std::lock_guard lock(mutex_);
    return heads_;
  }
  std::shared_ptr<Connection> held(std::size_t i) {
    std::lock_guard lock(mutex_);
    return held_.at(i);
  }
  ConnectionFront& front() { return front_; }

 private:
  // A client socket connected to the listener (the test closes it at the end).
  int OpenClient() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    clients_.push_back(fd);
    return fd;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> heads_;
  std::vector<std::shared_ptr<Connection>> held_;
  ConnectionFront front_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> clients_;
};

const std::string kGet = "GET /doc HTTP/1.1\r\nHost: a\r\n\r\n";

TEST(ConnectionFront, AHeadIsDispatchedAtOnceWhileManyOthersTrickle) {
  Bench bench({});
  std::vector<int> slow;
  for (int i = 0; i < 100; ++i) {
    slow.push_back(bench.Connect());
    Bench::Send(slow.back(), "GET / HTTP/1.1\r\nX-Pad: ");
  }
  const auto started = std::chrono::steady_clock::now();
  Bench::Send(bench.Connect(), kGet);
  ASSERT_TRUE(bench.Dispatched(1));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(bench.heads().at(0), kGet);
  EXPECT_EQ(bench.front().waiting(), 100u);
}

TEST(ConnectionFront, HeadsOverTheirLimitsAreAnswered431AndClosed) {
  Bench bench(With([](auto& l) { l.head = {.max_bytes = 256, .max_header_lines = 4}; }));
  const int lines = bench.Connect();
  Bench::Send(lines, "GET / HTTP/1.1\r\nA: 1\r\nA: 2\r\nA: 3\r\nA: 4\r\nA: 5\r\n");
  EXPECT_TRUE(Bench::Closing(lines).starts_with("HTTP/1.1 431 "));
  const int bytes = bench.Connect();
  Bench::Send(bytes, "GET / HTTP/1.1\r\nX: " + std::string(300, 'x'));
  EXPECT_TRUE(Bench::Closing(bytes).starts_with("HTTP/1.1 431 "));
  EXPECT_FALSE(bench.Dispatched(1, 100ms));
}

TEST(ConnectionFront, AHeadNotCompleteByItsDeadlineIsAnswered408) {
  Bench bench(With([](auto& l) { l.head_deadline = 300ms; }));
  const int fd = bench.Connect();
  Bench::Send(fd, "GET / HTTP/1.1\r\n");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(Bench::Closing(fd).starts_with("HTTP/1.1 408 "));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_EQ(bench.front().waiting(), 0u);
}

TEST(ConnectionFront, AClientKeepsOnlySoManyConnectionsWaitingTheOldestGivingWay) {
  Bench bench(With([](auto& l) {
    l.waiting_per_client = 3;
    l.settling = 0ms;
  }));
  std::vector<int> silent;
  for (int i = 0; i < 5; ++i) silent.push_back(bench.Connect());
  // The two oldest were closed for the newer ones.
  EXPECT_EQ(Bench::Closing(silent[0]), "closed");
  EXPECT_EQ(Bench::Closing(silent[1]), "closed");
  EXPECT_EQ(Bench::Closing(silent[4], 200ms), "");
  EXPECT_EQ(bench.front().waiting(), 3u);
  // The newest connection is served as soon as it sends its head.
  Bench::Send(silent[4], kGet);
  EXPECT_TRUE(bench.Dispatched(1));
}

TEST(ConnectionFront, ADispatchedConnectionNoLongerCountsAsWaiting) {
  Bench bench(With([](auto& l) {
    l.waiting_per_client = 2;
    l.settling = 0ms;
  }));
  // One connection sends its head and is served; two more wait; a fourth makes room.
  const int served = bench.Connect();
  Bench::Send(served, kGet);
  ASSERT_TRUE(bench.Dispatched(1));
  const int older = bench.Connect();
  const int newer = bench.Connect();
  const int newest = bench.Connect();
  EXPECT_EQ(Bench::Closing(older), "closed");
  EXPECT_EQ(Bench::Closing(newer, 200ms), "");
  EXPECT_EQ(Bench::Closing(newest, 200ms), "");
  EXPECT_EQ(bench.front().waiting(), 2u);
  // The served connection was never the one to give way.
  EXPECT_GE(bench.held(0)->fd(), 0);
  EXPECT_EQ(Bench::Closing(served, 200ms), "");
}

// A client that opens connections faster than heads are read (a flood that comes back as soon
// as it is cut off) turns its own newest away, not a connection that has only just come: a
// click's connection keeps its place until it has sent its head.
TEST(ConnectionFront, ANewConnectionKeepsItsPlaceWhileItSettles) {
  Bench bench(With([](auto& l) {
    l.waiting_per_client = 3;
    l.settling = 2s;
  }));
  const int click = bench.Connect();
  std::vector<int> flood;
  for (int i = 0; i < 4; ++i) flood.push_back(bench.Connect());
  // Two of the flood found a place; the others were on trial, sent no head, and were let go.
  EXPECT_TRUE(Bench::Closing(flood[2]).starts_with("HTTP/1.1 408 "));
  EXPECT_TRUE(Bench::Closing(flood[3]).starts_with("HTTP/1.1 408 "));
  EXPECT_EQ(Bench::Closing(click, 200ms), "");
  Bench::Send(click, kGet);
  EXPECT_TRUE(bench.Dispatched(1));
  // Once settled, the oldest waiting connection gives way to a new one again.
  std::this_thread::sleep_for(2100ms);
  const int later = bench.Connect();
  const int latest = bench.Connect();
  EXPECT_EQ(Bench::Closing(flood[0]), "closed");
  EXPECT_EQ(Bench::Closing(later, 200ms), "");
  EXPECT_EQ(Bench::Closing(latest, 200ms), "");
}

// A client full of connections that have only just come still gets through what matters: the
// session's connection coming back for its next request takes an outside one's place, and a
// newcomer whose head comes at once goes on. One with nothing to show is let go soon.
TEST(ConnectionFront, AFullClientStillPassesTheSessionAndCompleteHeads) {
  Bench bench(With([](auto& l) {
    l.waiting_per_client = 2;
    l.settling = 10s;
    l.trial = 500ms;
  }));
  const int session = bench.Connect();
  Bench::Send(session, kGet);
  ASSERT_TRUE(bench.Dispatched(1));
  const int first = bench.Connect();
  const int second = bench.Connect();
  std::shared_ptr<Connection> answered = bench.held(0);
  answered->trusted = true;
  answered->received.clear();
  bench.front().Resume(std::move(*answered));
  EXPECT_EQ(Bench::Closing(first), "closed");
  EXPECT_EQ(Bench::Closing(second, 200ms), "");
  Bench::Send(session, kGet);
  ASSERT_TRUE(bench.Dispatched(2));

  bench.Connect();  // the client is full again: `second` and this one
  bench.ConnectSending(kGet);
  EXPECT_TRUE(bench.Dispatched(3));
  const int click = bench.Connect();
  std::this_thread::sleep_for(50ms);  // its head comes a little after the connection
  Bench::Send(click, kGet);
  EXPECT_TRUE(bench.Dispatched(4));
  const int silent = bench.Connect();
  EXPECT_TRUE(Bench::Closing(silent, 2s).starts_with("HTTP/1.1 408 "));
  EXPECT_EQ(Bench::Closing(second, 200ms), "");
}

TEST(ConnectionFront, AHeadNoWorkerTakesIsAnswered503) {
  Bench bench({}, /*take=*/false);
  const int fd = bench.Connect();
  Bench::Send(fd, kGet);
  ASSERT_TRUE(bench.Dispatched(1));
  EXPECT_TRUE(Bench::Closing(fd).starts_with("HTTP/1.1 503 "));
}

TEST(ConnectionFront, AKeptAliveConnectionComesBackForItsNextRequest) {
  Bench bench(With([](auto& l) { l.keep_alive = 300ms; }));
  const int fd = bench.Connect();
  // Two requests in one go: the second is dispatched as soon as the first is resumed.
  Bench::Send(fd, kGet + kGet);
  ASSERT_TRUE(bench.Dispatched(1));
  std::shared_ptr<Connection> first = bench.held(0);
  first->received.erase(0, kGet.size());
  bench.front().Resume(std::move(*first));
  ASSERT_TRUE(bench.Dispatched(2));
  EXPECT_EQ(bench.heads().at(1), kGet);
  // Idle past the keep-alive time, it is closed without an answer.
  std::shared_ptr<Connection> second = bench.held(1);
  second->received.clear();
  bench.front().Resume(std::move(*second));
  EXPECT_EQ(Bench::Closing(fd), "closed");
}

}  // namespace
}  // namespace phonaria
