// The HTTP server's connection threads: connections that hold their thread do not keep a
// new one waiting while there is room, the limit holds, and idle threads beyond the kept
// ones end.
#include "app/http/connection_threads.h"

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace phonaria {
namespace {

using namespace std::chrono_literals;

// Polls `done` for up to five seconds.
template <typename F>
bool Eventually(F done) {
  for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

TEST(ConnectionThreads, ConnectionsThatHoldTheirThreadDoNotDelayANewOne) {
  ConnectionThreads threads({.kept = 2, .most = 64, .idle_end = 30s});
  // Forty held connections (event streams, slow clients), far more than the kept threads.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch holding(40);
  for (int i = 0; i < 40; ++i) threads.enqueue([&holding, released] {
    holding.count_down();
    released.wait();
  });
  ASSERT_TRUE(Eventually([&] { return holding.try_wait(); }));
  std::promise<void> served;
  threads.enqueue([&served] { served.set_value(); });
  EXPECT_EQ(served.get_future().wait_for(5s), std::future_status::ready);
  release.set_value();
  threads.shutdown();
}

TEST(ConnectionThreads, BeyondTheLimitAConnectionWaitsForAFreeThread) {
  ConnectionThreads threads({.kept = 1, .most = 3, .idle_end = 30s});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  std::atomic<int> finished{0};
  for (int i = 0; i < 6; ++i) threads.enqueue([&, released] {
    const int now = ++running;
    for (int seen = most_running; seen < now && !most_running.compare_exchange_weak(seen, now);) {
    }
    released.wait();
    --running;
    ++finished;
  });
  ASSERT_TRUE(Eventually([&] { return running == 3; }));
  EXPECT_EQ(threads.thread_count(), 3u);
  release.set_value();
  ASSERT_TRUE(Eventually([&] { return finished == 6; }));
  EXPECT_EQ(most_running, 3);
  threads.shutdown();
}

TEST(ConnectionThreads, StrangersNeverTakeTheSessionsReserve) {
  ConnectionThreads threads({.kept = 1, .most = 4, .reserve = 2, .idle_end = 30s});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch holding(2);
  // Requests of strangers take the workers outside the reserve, and no more.
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(threads.TryEnqueue([&holding, released] {
      holding.count_down();
      released.wait();
    }, Admission::kOutside));
  ASSERT_TRUE(Eventually([&] { return holding.try_wait(); }));
  EXPECT_FALSE(threads.TryEnqueue([] {}, Admission::kOutside));
  // The session's requests still find a worker at once.
  std::promise<void> served;
  EXPECT_TRUE(threads.TryEnqueue([&served] { served.set_value(); }, Admission::kSession));
  EXPECT_EQ(served.get_future().wait_for(5s), std::future_status::ready);
  release.set_value();
  threads.shutdown();
}

TEST(ConnectionThreads, IdleThreadsBeyondTheKeptOnesEnd) {
  ConnectionThreads threads({.kept = 2, .most = 16, .idle_end = 100ms});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch holding(8);
  for (int i = 0; i < 8; ++i) threads.enqueue([&holding, released] {
    holding.count_down();
    released.wait();
  });
  ASSERT_TRUE(Eventually([&] { return holding.try_wait(); }));
  EXPECT_EQ(threads.thread_count(), 8u);
  release.set_value();
  EXPECT_TRUE(Eventually([&] { return threads.thread_count() == 2; }));
  // Those that ended are joined by the next connection, which is served as before.
  std::promise<void> served;
  threads.enqueue([&served] { served.set_value(); });
  EXPECT_EQ(served.get_future().wait_for(5s), std::future_status::ready);
  threads.shutdown();
}

TEST(ConnectionThreads, ShutdownRunsWhatIsQueued) {
  std::atomic<int> ran{0};
  {
    ConnectionThreads threads({.kept = 1, .most = 1, .idle_end = 30s});
    for (int i = 0; i < 20; ++i) threads.enqueue([&ran] {
      std::this_thread::sleep_for(1ms);
      ++ran;
    });
    threads.shutdown();
    EXPECT_EQ(ran, 20);
  }
  EXPECT_EQ(ran, 20);
}

}  // namespace
}  // namespace phonaria
