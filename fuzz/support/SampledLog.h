#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Console.h"

namespace fuzzing {

// The console for one input's run: silenced, except for one input in 64,
// whose log is made and kept until the run ends. The lines describe what the
// input sent, so their making stays under test, yet it costs more than the
// rest of most runs. The choice is a hash of the whole input: an input runs
// the same way each time, and its mutants do not inherit the choice, so the
// corpus does not fill with logged runs.
inline bool keepsLog(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return (hash >> 26) == 0;
}

inline platform::ConsoleCapture sampledLog(bool kept) {
  return kept ? platform::Console::capture() : platform::Console::silence();
}

}  // namespace fuzzing
