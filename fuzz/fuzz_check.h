// How a fuzz target stops on a rule that its parser broke: it names the target's file and line, so
// a finding says which rule failed, and aborts, so libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void Check(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: rule broken\n", file, line);
  std::abort();
}
