// The HTTP server's threads. Every open connection holds a thread for as long as it lasts:
// an event stream for the life of its tab, a slow or silent client until its read times
// out. A fixed pool lets a few such connections take every thread, and a click then waits
// in the queue behind them. These threads are made when a connection comes and none is
// free, up to a limit, and those beyond the few kept end after they have been idle a while.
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

class ConnectionThreads : public httplib::TaskQueue {
 public:
  struct Limits {
    std::size_t kept = 4;      // threads that stay when idle
    std::size_t most = 256;    // connections served at once; more wait for a free thread
    std::chrono::milliseconds idle_end{std::chrono::seconds(30)};
  };

  explicit ConnectionThreads(Limits limits);
  ~ConnectionThreads() override;
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  void enqueue(std::function<void()> fn) override;
  // Runs what is queued, then ends and joins every thread.
  void shutdown() override;

  std::size_t thread_count() const;

 private:
  void Work();
  // Joins the threads that ended for idleness; called without the lock held.
  void JoinEnded();

  const Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread::id> ended_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace phonaria
