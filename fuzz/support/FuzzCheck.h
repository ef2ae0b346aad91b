#pragma once

#include <cstdlib>

// A property a fuzz target holds on every input: a break stops the run at
// once, so libFuzzer keeps the input that broke it.
inline void check(bool ok) {
  if (!ok) std::abort();
}
