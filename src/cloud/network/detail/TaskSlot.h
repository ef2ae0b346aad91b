#pragma once

#include <memory>
#include <mutex>

#include "platform/net/HttpTransport.h"

namespace cloud::detail {

// Where a token handler leaves the task it started, so the operation can
// answer it when the handler ran before the operation returned. The handler
// may run later on the main queue while the caller reads: guarded.
class TaskSlot {
 public:
  void set(std::shared_ptr<platform::net::HttpTask> task) {
    std::lock_guard lock(mutex_);
    task_ = std::move(task);
  }
  std::shared_ptr<platform::net::HttpTask> get() const {
    std::lock_guard lock(mutex_);
    return task_;
  }

 private:
  mutable std::mutex mutex_;  // guards task_
  std::shared_ptr<platform::net::HttpTask> task_;
};

}  // namespace cloud::detail
