/*
 * Serves one thread with closures posted from other threads, repeating timers and an idle handler
 * that runs when the queue is empty. One mutex guards the queue, the timers, the quit flag and the
 * UI thread's id; it is released around each closure, so a task can post, set timers or nest
 * RunUntil without deadlock. Run and RunUntil share the steps RunOne, Idle and WaitForWork and
 * differ in when they stop.
 */
#include "app/ui_loop.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace phonaria {

namespace {
using Clock = std::chrono::steady_clock;

// One task's failure is that task's alone: the loop, and with it the program, goes on.
void RunContained(const UiLoop::Task& task) {
  // Calling an empty std::function would throw.
  if (!task) return;
  try {
    task();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "phonaria: a task on the UI thread failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "phonaria: a task on the UI thread failed\n");
  }
}
}  // namespace

struct UiLoop::Impl {
  struct Timer {
    std::chrono::milliseconds period{0};
    Clock::time_point due;
    Task on_tick;
    std::uint64_t generation = 0;
  };
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> queue;
  std::map<int, Timer> timers;
  std::uint64_t next_generation = 1;
  bool quit = false;
  std::thread::id ui_thread;
  bool ui_thread_set = false;
  Task on_idle;

  // Runs one ready item (task or due timer). Returns false when nothing was ready.
  bool RunOne(std::unique_lock<std::mutex>& lock) {
    // Posted tasks go first: a due timer ticks only while the queue is empty.
    if (!queue.empty()) {
      Task task = std::move(queue.front());
      // Popped before the lock is released, so a nested RunUntil inside the task finds the next
      // item, not this one again.
      queue.pop_front();
      lock.unlock();
      RunContained(task);
      lock.lock();
      return true;
    }
    auto now = Clock::now();
    for (auto& [id, timer] : timers) {
      if (timer.due <= now) {
        // Counted from now, so missed ticks are dropped: a 100 ms timer reached 350 ms late ticks
        // once, then again 100 ms later.
        timer.due = now + timer.period;
        // A copy, because the tick may kill or reset its own timer while the lock is released.
        Task tick = timer.on_tick;
        lock.unlock();
        RunContained(tick);
        lock.lock();
        return true;
      }
    }
    return false;
  }

  void WaitForWork(std::unique_lock<std::mutex>& lock) {
    // The cap makes the loops look again at least every 500 ms, so a done() that turns true
    // without a Post is still noticed.
    auto deadline = Clock::now() + std::chrono::milliseconds(500);
    for (auto& [id, timer] : timers) deadline = std::min(deadline, timer.due);
    wake.wait_until(lock, deadline, [&] { return quit || !queue.empty(); });
  }

  void Idle(std::unique_lock<std::mutex>& lock) {
    if (!on_idle) return;
    Task idle = on_idle;
    lock.unlock();
    RunContained(idle);
    lock.lock();
  }
};

UiLoop::UiLoop() : impl_(new Impl) {}

UiLoop& UiLoop::Get() {
  // Lives for the whole process: worker threads may still post while it exits.
  static UiLoop* loop = new UiLoop;
  return *loop;
}

void UiLoop::Post(Task task) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(task));
  }
  impl_->wake.notify_all();
}

void UiLoop::Run() {
  std::unique_lock lock(impl_->mutex);
  impl_->ui_thread = std::this_thread::get_id();
  impl_->ui_thread_set = true;
  while (true) {
    // Drained before quit is looked at, so tasks queued ahead of Quit() still run.
    while (impl_->RunOne(lock)) {
      if (impl_->queue.empty()) impl_->Idle(lock);
    }
    if (impl_->quit) break;
    impl_->Idle(lock);
    if (!impl_->queue.empty()) continue;
    impl_->WaitForWork(lock);
  }
}

void UiLoop::Quit() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->quit = true;
  }
  impl_->wake.notify_all();
}

bool UiLoop::quitting() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->quit;
}

bool UiLoop::RunUntil(const std::function<bool()>& done) {
  std::unique_lock lock(impl_->mutex);
  // A modal call made before Run() claims its thread, so that IsUiThread answers rightly inside
  // it.
  if (!impl_->ui_thread_set) {
    impl_->ui_thread = std::this_thread::get_id();
    impl_->ui_thread_set = true;
  }
  while (true) {
    // done() may call methods such as quitting(), which take this same non-recursive mutex.
    lock.unlock();
    bool finished = done();
    lock.lock();
    if (finished) return true;
    if (impl_->quit) return false;
    if (impl_->RunOne(lock)) {
      if (impl_->queue.empty()) impl_->Idle(lock);
      continue;
    }
    impl_->Idle(lock);
    lock.unlock();
    // The idle handler may have brought the answer; asking again avoids a needless wait.
    finished = done();
    lock.lock();
    if (finished) return true;
    if (impl_->queue.empty()) impl_->WaitForWork(lock);
  }
}

bool UiLoop::IsUiThread() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ui_thread_set && impl_->ui_thread == std::this_thread::get_id();
}

void UiLoop::SetTimer(int id, std::chrono::milliseconds period, Task on_tick) {
  {
    std::lock_guard lock(impl_->mutex);
    auto& timer = impl_->timers[id];
    timer.period = period;
    timer.due = Clock::now() + period;
    timer.on_tick = std::move(on_tick);
    timer.generation = impl_->next_generation++;
  }
  impl_->wake.notify_all();
}

void UiLoop::KillTimer(int id) {
  // A tick that RunOne has already copied out still finishes.
  std::lock_guard lock(impl_->mutex);
  impl_->timers.erase(id);
}

bool UiLoop::HasTimer(int id) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->timers.count(id) != 0;
}

std::chrono::milliseconds UiLoop::TimerPeriod(int id) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->timers.find(id);
  return it == impl_->timers.end() ? std::chrono::milliseconds(0) : it->second.period;
}

void UiLoop::SetIdleHandler(Task on_idle) {
  std::lock_guard lock(impl_->mutex);
  impl_->on_idle = std::move(on_idle);
}

bool RunOnUi(const std::function<void()>& fn, std::chrono::milliseconds timeout) {
  UiLoop& loop = UiLoop::Get();
  if (loop.IsUiThread()) {
    // Posting and waiting here would block the very thread that has to run the closure.
    fn();
    return true;
  }
  // Shared, because the closure may still run after the wait has timed out; whatever fn refers to
  // must live that long too. If fn throws, the promise stays unset and the caller waits out the
  // whole timeout.
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  loop.Post([fn, done] {
    fn();
    done->set_value();
  });
  return future.wait_for(timeout) == std::future_status::ready;
}

}  // namespace phonaria
