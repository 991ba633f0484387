// The user-interface thread: a queue of closures plus timers. HTTP threads and the
// worker never touch page modules; they post closures here. Modal calls made on this
// thread run a nested loop (RunUntil) until their answer arrives.
#pragma once

#include <chrono>
#include <functional>

namespace phonaria {

class UiLoop {
 public:
  using Task = std::function<void()>;

  // The process-wide loop. The thread that first calls Run() becomes the UI thread.
  static UiLoop& Get();

  // Thread-safe: queues a closure for the UI thread.
  void Post(Task task);

  // Runs until Quit(). Returns when the queue is drained after Quit().
  void Run();
  void Quit();
  bool quitting() const;

  // Nested loop: runs queued closures and timers until done() is true (returns true)
  // or the loop is quitting (returns false). Only on the UI thread.
  bool RunUntil(const std::function<bool()>& done);

  bool IsUiThread() const;

  // Repeating timer; setting an existing id restarts it with the new period.
  void SetTimer(int id, std::chrono::milliseconds period, Task on_tick);
  void KillTimer(int id);
  bool HasTimer(int id) const;
  // Period of a running timer, 0 when it is not set.
  std::chrono::milliseconds TimerPeriod(int id) const;

  // Called on the UI thread whenever the queue runs empty (publishing documents,
  // sending changed frame state) — the equivalent of the framework's idle updates.
  void SetIdleHandler(Task on_idle);

 private:
  UiLoop();
  struct Impl;
  Impl* impl_;
};

// Runs fn on the UI thread and waits for it (at most timeout). Runs it in place when
// already on the UI thread. Returns false when it did not run in time.
bool RunOnUi(const std::function<void()>& fn,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace phonaria
