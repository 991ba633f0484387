// What the benchmarks time alike: the median of several rounds of a step.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace phonaria::bench {

// The median time of `rounds` runs of `f`, in milliseconds.
template <typename F>
double MedianMs(int rounds, F&& f) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace phonaria::bench
