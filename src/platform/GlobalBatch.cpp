#include "platform/GlobalBatch.h"

#include <utility>

#include "platform/Dispatch.h"

namespace platform {

void GlobalBatch::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(job));
    if (scheduled_) return;
    scheduled_ = true;
  }
  globalAsync([this] { runPending(); });
}

void GlobalBatch::runPending() {
  // One hop at a time runs the jobs, so they run in the order posted; jobs
  // posted meanwhile (by a job too) are taken by this same hop.
  while (true) {
    std::vector<std::function<void()>> jobs;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) {
        scheduled_ = false;
        return;
      }
      jobs.swap(pending_);
    }
    for (std::function<void()>& job : jobs) job();
  }
}

}  // namespace platform
