/*
 * Stores jobs until opened, then posts them to the main queue, so a job does not run inside the
 * posting call.
 */
#include "screens/home/detail/OpenLatch.h"

#include "platform/Dispatch.h"

namespace screens::home::detail {

void OpenLatch::whenOpen(std::function<void()> job) {
  if (open_) {
    platform::mainQueue().async(std::move(job));
  } else {
    held_.push_back(std::move(job));
  }
}

void OpenLatch::open() {
  if (open_) return;
  open_ = true;
  for (auto& job : held_) platform::mainQueue().async(std::move(job));
  held_.clear();
}

}  // namespace screens::home::detail
