/*
 * Holds threads in wait() until open() is called, while a controlling thread can first use
 * waitForArrivals() to learn that enough have come.
 */
#include "devcloud/Gate.h"

namespace devcloud {

void Gate::wait() {
  std::unique_lock lock(mutex_);
  ++arrivals_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return open_; });
}

void Gate::open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  changed_.notify_all();
}

bool Gate::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::size_t Gate::arrivals() const {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

// Returns false if the limit passes first; arrivals still count after opening.
bool Gate::waitForArrivals(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return arrivals_ >= count; });
}

}  // namespace devcloud
