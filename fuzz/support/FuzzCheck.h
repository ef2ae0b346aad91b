#pragma once

#include <cstdio>
#include <cstdlib>

// A property a fuzz target holds on every input: a break stops the run at
// once, so libFuzzer keeps the input that broke it, and says which check broke
// (the targets' own log may be silenced).
inline void check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at %s:%d\n", file, line);
  std::abort();
}
