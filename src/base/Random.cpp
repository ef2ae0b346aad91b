/*
 * Serves random numbers from one mutex-guarded generator, which a Pin reseeds to a fixed start and
 * then to a fresh one when destroyed.
 */
#include "base/Random.h"

#include <mutex>
#include <random>

namespace base {
namespace {

struct Source {
  std::mutex mutex;  // guards generator
  std::mt19937 generator{std::random_device{}()};
};

Source& source() {
  static auto* s = new Source;
  return *s;
}

}  // namespace

uint32_t Random::next() {
  Source& s = source();
  std::lock_guard lock(s.mutex);
  return static_cast<uint32_t>(s.generator());
}

Random::Pin::Pin(uint64_t seed) {
  Source& s = source();
  std::lock_guard lock(s.mutex);
  // Folds in the high half so it counts too: 0x100000002 seeds with 3.
  s.generator.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
}

Random::Pin::~Pin() {
  Source& s = source();
  std::lock_guard lock(s.mutex);
  s.generator.seed(std::random_device{}());
}

}  // namespace base
