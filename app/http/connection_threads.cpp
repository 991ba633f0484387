#include "app/http/connection_threads.h"

#include <utility>

namespace phonaria {

ConnectionThreads::ConnectionThreads(Limits limits) : limits_(limits) {}

ConnectionThreads::~ConnectionThreads() { shutdown(); }

void ConnectionThreads::enqueue(std::function<void()> fn) { TryEnqueue(std::move(fn), Admission::kSession); }

bool ConnectionThreads::TryEnqueue(std::function<void()> fn, Admission admission) {
  JoinEnded();
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    if (admission == Admission::kOutside && running_ + jobs_.size() + limits_.reserve >= limits_.most) return false;
    jobs_.push_back(std::move(fn));
    // A thread for every waiting connection while there is room: one that is idle now
    // may be about to take an earlier job.
    if (jobs_.size() > idle_ && threads_.size() - ended_.size() < limits_.most) {
      std::thread thread([this] { Work(); });
      const std::thread::id id = thread.get_id();
      threads_.emplace(id, std::move(thread));
    }
  }
  wake_.notify_one();
  return true;
}

void ConnectionThreads::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken = wake_.wait_for(lock, limits_.idle_end, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) {
      if (stopping_) return;
      // Idle for long: end unless among the threads kept.
      if (!woken && threads_.size() - ended_.size() > limits_.kept) {
        ended_.push_back(std::this_thread::get_id());
        return;
      }
      continue;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    lock.unlock();
    job();
    lock.lock();
    --running_;
  }
}

void ConnectionThreads::JoinEnded() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    for (const std::thread::id id : ended_) {
      auto found = threads_.find(id);
      ended.push_back(std::move(found->second));
      threads_.erase(found);
    }
    ended_.clear();
  }
  // Each has returned from Work() or is about to: the join is short.
  for (std::thread& thread : ended) thread.join();
}

void ConnectionThreads::shutdown() {
  std::map<std::thread::id, std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  {
    std::unique_lock lock(mutex_);
    threads.swap(threads_);
    ended_.clear();
  }
  for (auto& [id, thread] : threads) thread.join();
}

std::size_t ConnectionThreads::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_.size() - ended_.size();
}

}  // namespace phonaria
