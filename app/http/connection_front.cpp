#include "app/http/connection_front.h"

#include "app/http/security_headers.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <optional>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace phonaria {

namespace {

using Clock = std::chrono::steady_clock;

const std::string kHeadTooLarge = ClosingAnswer(431, "Request Header Fields Too Large");
const std::string kHeadTooSlow = ClosingAnswer(408, "Request Timeout");
const std::string kNoWorker = ClosingAnswer(503, "Service Unavailable");

// A last word to a client that is about to be closed; whatever does not fit is dropped.
void SayLast(int fd, std::string_view answer) {
  [[maybe_unused]] const ssize_t sent = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

struct Waiting {
  Connection connection;
  Clock::time_point deadline;  // for the head's end
  bool kept_alive = false;     // between two requests: closed when idle past `idle_end`
  Clock::time_point idle_end;
  std::uint64_t order = 0;     // arrival order
  Clock::time_point arrived;   // at the front, this time
  bool on_trial = false;       // outside its client's count, with a short deadline
};

}  // namespace

struct ConnectionFront::Impl {
  Limits limits;
  Dispatch dispatch;
  int epoll_fd = -1;
  int wake_fd = -1;
  std::thread thread;

  std::mutex mutex;  // guards inbox and stopping
  std::vector<std::pair<Connection, bool>> inbox;  // connection, kept alive
  bool stopping = false;

  // Owned by the thread.
  std::unordered_map<int, Waiting> waiting;
  // Per client address: (order, fd) of its waiting connections, oldest first.
  std::map<std::string, std::set<std::pair<std::uint64_t, int>>> by_client;
  std::uint64_t next_order = 0;
  std::atomic<std::size_t> count{0};
  std::size_t on_trial = 0;

  void Run();
  void Register(Connection connection, bool kept_alive);
  // Takes `fd`'s connection out of the waiting ones (nullopt when it is not waiting).
  std::optional<Connection> Take(int fd);
  // Takes it out and closes it.
  void Forget(int fd) { Take(fd); }
  // Closes a waiting connection of `client` when it has its most; false when none may give way.
  bool MakeRoomFor(const Connection& newcomer, Clock::time_point now);
  void Hand(Connection connection, std::size_t head_length);
  void OnReadable(int fd);
  // Looks at what `fd` has received: dispatches a complete head, refuses one over the limits.
  void Examine(int fd);
  void ExpireOverdue(Clock::time_point now);
  int MillisecondsToNextEvent(Clock::time_point now) const;
};

ConnectionFront::ConnectionFront(Limits limits, Dispatch dispatch) : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->dispatch = std::move(dispatch);
  impl_->epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  impl_->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.fd = impl_->wake_fd;
  ::epoll_ctl(impl_->epoll_fd, EPOLL_CTL_ADD, impl_->wake_fd, &wake);
  impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

ConnectionFront::~ConnectionFront() {
  Stop();
  ::close(impl_->wake_fd);
  ::close(impl_->epoll_fd);
}

void ConnectionFront::Adopt(int fd) {
  Connection connection(fd);
  std::lock_guard lock(impl_->mutex);
  if (impl_->stopping) return;
  impl_->inbox.emplace_back(std::move(connection), false);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(impl_->wake_fd, &one, sizeof one);
}

void ConnectionFront::Resume(Connection connection) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->stopping) return;
  impl_->inbox.emplace_back(std::move(connection), true);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(impl_->wake_fd, &one, sizeof one);
}

void ConnectionFront::Stop() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) return;
    impl_->stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(impl_->wake_fd, &one, sizeof one);
  }
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::size_t ConnectionFront::waiting() const { return impl_->count.load(); }

void ConnectionFront::Impl::Run() {
  std::vector<epoll_event> events(64);
  for (;;) {
    const int n = ::epoll_wait(epoll_fd, events.data(), static_cast<int>(events.size()),
                               MillisecondsToNextEvent(Clock::now()));
    for (int i = 0; i < n; ++i) {
      const int fd = events[static_cast<std::size_t>(i)].data.fd;
      if (fd != wake_fd) {
        OnReadable(fd);
        continue;
      }
      std::uint64_t drained;
      [[maybe_unused]] const ssize_t r = ::read(wake_fd, &drained, sizeof drained);
      std::vector<std::pair<Connection, bool>> arrived;
      bool stop;
      {
        std::lock_guard lock(mutex);
        arrived.swap(inbox);
        stop = stopping;
      }
      if (stop) {
        waiting.clear();
        by_client.clear();
        count = 0;
        on_trial = 0;
        return;
      }
      for (auto& [connection, kept_alive] : arrived) Register(std::move(connection), kept_alive);
    }
    ExpireOverdue(Clock::now());
  }
}

void ConnectionFront::Impl::Register(Connection connection, bool kept_alive) {
  const int fd = connection.fd();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  const Clock::time_point now = Clock::now();
  const bool trial = !MakeRoomFor(connection, now);
  if (trial && on_trial >= limits.on_trial_max) return;
  const auto wait = [&](std::chrono::milliseconds full) { return now + (trial ? std::min(full, limits.trial) : full); };
  Waiting entry{std::move(connection), wait(limits.head_deadline), kept_alive, wait(limits.keep_alive), next_order++, now,
                trial};
  const bool has_bytes = !entry.connection.received.empty();
  if (has_bytes) entry.kept_alive = false;
  if (trial) {
    ++on_trial;
  } else {
    by_client[entry.connection.client()].emplace(entry.order, fd);
  }
  waiting.emplace(fd, std::move(entry));
  ++count;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.fd = fd;
  if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &event) != 0) {
    Forget(fd);
    return;
  }
  // A client may have sent its next request together with the last one.
  if (has_bytes) Examine(fd);
}

std::optional<Connection> ConnectionFront::Impl::Take(int fd) {
  auto found = waiting.find(fd);
  if (found == waiting.end()) return std::nullopt;
  ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
  if (found->second.on_trial) --on_trial;
  auto client = found->second.on_trial ? by_client.end() : by_client.find(found->second.connection.client());
  if (client != by_client.end()) {
    client->second.erase({found->second.order, fd});
    if (client->second.empty()) by_client.erase(client);
  }
  Connection taken = std::move(found->second.connection);
  waiting.erase(found);
  --count;
  return taken;
}

bool ConnectionFront::Impl::MakeRoomFor(const Connection& newcomer, Clock::time_point now) {
  auto found = by_client.find(newcomer.client());
  if (found == by_client.end() || found->second.size() < limits.waiting_per_client) return true;
  // The oldest settled connection that never carried a request of the session gives way; when
  // there is none, the oldest settled one of all. A connection of the session coming back for
  // its next request is worth more than any other: the oldest outside one gives way to it
  // even while settling. Otherwise, when every one has only just come, the newcomer has no
  // place.
  std::optional<int> outside, settled;
  for (const auto& [order, fd] : found->second) {
    const Waiting& entry = waiting.at(fd);
    const bool has_settled = now - entry.arrived >= limits.settling;
    if (!entry.connection.trusted && (has_settled || newcomer.trusted)) {
      outside = fd;
      break;
    }
    if (has_settled && !settled) settled = fd;
  }
  const std::optional<int> victim = outside ? outside : settled;
  if (!victim) return false;
  Forget(*victim);
  return true;
}

void ConnectionFront::Impl::OnReadable(int fd) {
  auto found = waiting.find(fd);
  if (found == waiting.end()) return;
  std::string& received = found->second.connection.received;
  // At most one byte beyond the limit is read: enough to know it was passed.
  const std::size_t room = limits.head.max_bytes + 1 - std::min(received.size(), limits.head.max_bytes);
  const std::size_t before = received.size();
  received.resize(before + std::min<std::size_t>(room, 4096));
  ssize_t n;
  do {
    n = ::recv(fd, received.data() + before, received.size() - before, 0);
  } while (n < 0 && errno == EINTR);
  received.resize(before + (n > 0 ? static_cast<std::size_t>(n) : 0));
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0) {
    Forget(fd);
    return;
  }
  found->second.kept_alive = false;
  Examine(fd);
}

void ConnectionFront::Impl::Examine(int fd) {
  auto found = waiting.find(fd);
  if (found == waiting.end()) return;
  const HeadScan scan = ScanRequestHead(found->second.connection.received, limits.head);
  if (scan.state == HeadState::kIncomplete) return;
  if (scan.state != HeadState::kComplete) {
    SayLast(fd, kHeadTooLarge);
    Forget(fd);
    return;
  }
  Hand(*Take(fd), scan.length);
}

void ConnectionFront::Impl::Hand(Connection taken, std::size_t head_length) {
  auto connection = std::make_shared<Connection>(std::move(taken));
  // The worker reads and writes with waits of its own.
  const int flags = ::fcntl(connection->fd(), F_GETFL);
  if (flags >= 0) ::fcntl(connection->fd(), F_SETFL, flags & ~O_NONBLOCK);
  if (!dispatch(connection, head_length)) SayLast(connection->fd(), kNoWorker);
}

void ConnectionFront::Impl::ExpireOverdue(Clock::time_point now) {
  std::vector<int> overdue;
  for (const auto& [fd, entry] : waiting)
    if (entry.kept_alive ? now >= entry.idle_end : now >= entry.deadline) overdue.push_back(fd);
  for (int fd : overdue) {
    if (!waiting.at(fd).kept_alive) SayLast(fd, kHeadTooSlow);
    Forget(fd);
  }
}

int ConnectionFront::Impl::MillisecondsToNextEvent(Clock::time_point now) const {
  Clock::time_point next = now + std::chrono::seconds(1);
  for (const auto& [fd, entry] : waiting) next = std::min(next, entry.kept_alive ? entry.idle_end : entry.deadline);
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
  return wait < 0 ? 0 : static_cast<int>(wait);
}

}  // namespace phonaria
