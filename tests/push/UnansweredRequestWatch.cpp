/*
 * Puts a deadline on each request it forwards and cancels those that pass it. A request enters the
 * in-flight table when its task is resumed and leaves it either through its completion or through
 * takeOverdue, whichever comes first. One watcher thread sleeps until the earliest deadline and
 * wakes early when a request starts or the object is destroyed. Tasks are cancelled only after the
 * mutex is released, since their completions lock it again.
 */
#include "UnansweredRequestWatch.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace pushtest {

// Held by the watch object and its thread; completions hold it weakly, so a late answer finds it
// gone and is still passed on.
struct UnansweredRequestWatch::Core {
  struct InFlight {
    std::chrono::steady_clock::time_point deadline;
    std::string what;
    std::shared_ptr<platform::net::HttpTask> task;  // the target's
  };

  explicit Core(std::chrono::milliseconds l) : limit(l) {}

  // Called before the target's task starts, so its answer always finds it here.
  void started(uint64_t number, std::string what, std::shared_ptr<platform::net::HttpTask> task) {
    {
      std::lock_guard lock(mutex);
      inFlight[number] = InFlight{std::chrono::steady_clock::now() + limit, std::move(what), std::move(task)};
    }
    // The watcher may be sleeping without a deadline, so it must wake and take this one into
    // account.
    changed.notify_all();
  }
  void answered(uint64_t number) {
    std::lock_guard lock(mutex);
    // Does nothing for a request already removed as overdue, whose cancellation also ends up here.
    // The watcher is not woken: at the old deadline it simply finds nothing to end.
    inFlight.erase(number);
  }

  const std::chrono::milliseconds limit;
  std::mutex mutex;  // guards the fields below
  std::condition_variable changed;
  std::map<uint64_t, InFlight> inFlight;  // by the watch's own number
  uint64_t lastNumber = 0;
  std::vector<std::string> unanswered;
  bool stopping = false;
};

UnansweredRequestWatch::UnansweredRequestWatch(std::shared_ptr<platform::net::HttpTransport> target,
                                               std::chrono::milliseconds limit)
    : ForwardingHttpTransport(std::move(target)), core_(std::make_shared<Core>(limit)) {
  watcher_ = std::thread([core = core_] { watch(core); });
}

UnansweredRequestWatch::~UnansweredRequestWatch() {
  {
    std::lock_guard lock(core_->mutex);
    // Set under the mutex so the watcher cannot miss it between testing the flag and going to
    // sleep; otherwise join could wait forever.
    core_->stopping = true;
  }
  core_->changed.notify_all();
  watcher_.join();
}

std::shared_ptr<platform::net::HttpTask> UnansweredRequestWatch::dataTask(platform::net::HttpRequest request,
                                                                          Completion completion) {
  uint64_t number;
  {
    std::lock_guard lock(core_->mutex);
    number = ++core_->lastNumber;
  }
  std::string what = request.method + " " + request.url;
  // A strong pointer would form a ring: the core holds the task in flight, and the task's
  // completion would hold the core.
  std::weak_ptr<Core> weak = core_;
  auto inner = target().dataTask(request, [weak, number, completion](const platform::net::HttpResponse& response,
                                                                     const std::optional<base::Error>& error) {
    if (auto core = weak.lock()) core->answered(number);
    completion(response, error);
  });
  // The clock starts at resume(), as the transport's own time-out does.
  return std::make_shared<platform::net::HttpTask>(
      inner->taskIdentifier(), std::move(request),
      [weak, number, what, inner](uint64_t) {
        if (auto core = weak.lock()) core->started(number, what, inner);
        inner->resume();
      },
      [inner](uint64_t) { inner->cancel(); });
}

std::vector<std::string> UnansweredRequestWatch::takeUnanswered() {
  std::lock_guard lock(core_->mutex);
  return std::exchange(core_->unanswered, {});
}

std::vector<std::shared_ptr<platform::net::HttpTask>> UnansweredRequestWatch::takeOverdue(
    Core& core, std::chrono::steady_clock::time_point now) {
  std::vector<std::shared_ptr<platform::net::HttpTask>> overdue;
  for (auto it = core.inFlight.begin(); it != core.inFlight.end();) {
    // The time_point::max() passed by endInFlight satisfies this for every entry.
    if (it->second.deadline <= now) {
      core.unanswered.push_back(std::move(it->second.what));
      overdue.push_back(std::move(it->second.task));
      it = core.inFlight.erase(it);
    } else {
      ++it;
    }
  }
  return overdue;
}

void UnansweredRequestWatch::endInFlight() {
  std::vector<std::shared_ptr<platform::net::HttpTask>> overdue;
  {
    std::lock_guard lock(core_->mutex);
    overdue = takeOverdue(*core_, std::chrono::steady_clock::time_point::max());
  }
  // The cancellation's completion takes the lock.
  for (auto& task : overdue) task->cancel();
}

void UnansweredRequestWatch::watch(const std::shared_ptr<Core>& core) {
  std::unique_lock lock(core->mutex);
  while (!core->stopping) {
    std::vector<std::shared_ptr<platform::net::HttpTask>> overdue =
        takeOverdue(*core, std::chrono::steady_clock::now());
    auto next = std::chrono::steady_clock::time_point::max();
    // With a limit of 200 ms and requests started at 0 and 50 ms, the watcher wakes at 200, ends
    // the first, then sleeps until 250.
    for (const auto& [number, request] : core->inFlight) next = std::min(next, request.deadline);
    if (!overdue.empty()) {
      // The cancellation's completion takes the lock.
      lock.unlock();
      for (auto& task : overdue) task->cancel();
      // Drops the last references held here while unlocked, so a task's destruction does not run
      // under the mutex.
      overdue.clear();
      lock.lock();
      // Requests may have started or stopping may have been set while unlocked, so next is stale
      // and all is examined again.
      continue;
    }
    if (next == std::chrono::steady_clock::time_point::max()) {
      // No predicate is needed, as the loop rechecks everything after any wake-up, spurious ones
      // included.
      core->changed.wait(lock);
    } else {
      core->changed.wait_until(lock, next);
    }
  }
}

}  // namespace pushtest
