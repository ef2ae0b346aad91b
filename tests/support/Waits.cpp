#include "support/Waits.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/Dispatch.h"

namespace tarlin::test {

bool runUntil(const std::function<bool()>& done, double seconds, double step,
              const std::function<void(double)>& advance) {
  // A count of steps rather than a sum of them: 0.1 added up a hundred times
  // falls short of 10 and would take a step more.
  const long steps = std::lround(std::ceil(seconds / step - 1e-9));
  for (long i = 0; i < steps; ++i) {
    if (done()) return true;
    if (advance) {
      advance(step);
    } else {
      platform::runFor(step);
    }
  }
  return done();
}

bool pumpUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    platform::runUntilIdle();
    std::this_thread::yield();
  }
  return true;
}

}  // namespace tarlin::test
