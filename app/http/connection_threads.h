// The HTTP server's workers. A request holds its worker for as long as it is served: an
// event stream for the life of its tab, a file-pane request until the page's task is done.
// A fixed pool lets a few such requests take every worker, and a click then waits behind
// them. Workers are made when a request comes and none is free, up to a limit, and those
// beyond the few kept end after they have been idle a while. A share of them is kept for
// requests of the program's own session: requests without it (refused at once anyway) are
// turned away when the rest is in use, so they can never delay a click.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace phonaria {

// Who may take a worker.
enum class Admission {
  kSession,  // a request of the program's own session: any worker, or a wait for one
  kOutside,  // any other: a worker outside the reserve, or none
};

class ConnectionThreads : public httplib::TaskQueue {
 public:
  struct Limits {
    std::size_t kept = 4;      // workers that stay when idle
    std::size_t most = 256;    // requests served at once; more wait for a free worker
    std::size_t reserve = 64;  // of those, kept for the program's own session
    std::chrono::milliseconds idle_end{std::chrono::seconds(30)};
  };

  explicit ConnectionThreads(Limits limits);
  ~ConnectionThreads() override;
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  // A request of the session (waits for a worker when all are busy).
  void enqueue(std::function<void()> fn) override;
  // False (and `fn` not run) when `admission` may not take a worker now.
  bool TryEnqueue(std::function<void()> fn, Admission admission);
  // Runs what is queued, then ends and joins every worker.
  void shutdown() override;

  std::size_t thread_count() const;

 private:
  void Work();
  // Joins the workers that ended for idleness; called without the lock held.
  void JoinEnded();

  const Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread::id> ended_;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace phonaria
