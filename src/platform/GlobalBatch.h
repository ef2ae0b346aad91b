#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// Work for the global pool that is posted often and is short, such as
// completions answered at once: each job runs on the pool exactly once, never
// on the poster's stack, as with globalAsync, but jobs share hops and run one
// after the other in the order posted: a post while no hop is under way starts
// one, and that hop runs every job posted until none is left. A job may post
// again; it must not wait for a later job. Any thread may post; the batch must
// outlive its hops (keep one for the life of the process).
class GlobalBatch {
 public:
  void post(std::function<void()> job);

 private:
  void runPending();

  std::mutex mutex_;  // guards pending_ and scheduled_
  std::vector<std::function<void()>> pending_;
  bool scheduled_ = false;  // a hop is on its way or running, and will take pending_
};

}  // namespace platform
