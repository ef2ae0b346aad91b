#pragma once

#include <cstdint>

namespace base {

// The one source of random draws of the application: uniform 32-bit numbers
// from a generator seeded from the system once per process. Any thread; draws
// are serialised.
//
// Tests pin the sequence with a seed (Random::Pin), so a pick "at random"
// gives the same order every run; the pin lasts until it goes out of scope.
class Random {
 public:
  static uint32_t next();

  class Pin {
   public:
    explicit Pin(uint64_t seed);
    ~Pin();
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
  };
};

}  // namespace base
