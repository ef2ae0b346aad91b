/*
 * Runs named tasks in turn on one worker thread and lets callers wait for them. addTask puts a
 * task in both the queue and the name index and signals the worker; procTasks runs the front task,
 * marks it completed, then removes it from both. The system's mutex is not held while work runs,
 * so tasks can be added meanwhile. A system that was never started only collects tasks.
 */
#include "foundation/KVTaskSystem.h"

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace {
// A waiter's first look comes after this pause, as callers have always seen.
constexpr double kWaitPoll = 0.01;
}  // namespace

KVTask::KVTask(std::string name, std::function<void()> work) : name_(std::move(name)), work_(std::move(work)) {}

std::shared_ptr<KVTask> KVTask::initWithNameWork(std::string name, std::function<void()> work) {
  return std::make_shared<KVTask>(std::move(name), std::move(work));
}

void KVTask::completed() {
  {
    std::lock_guard lock(mutex_);
    // Set before the event, so a waiter released by done_ already reads isCompleted() as true.
    isCompleted_ = true;
  }
  done_.set();
}

bool KVTask::isCompleted() const {
  std::lock_guard lock(mutex_);
  return isCompleted_;
}

void KVTask::wait() {
  // The waiter sleeps on the event instead of polling every 10 ms, so an idle
  // wait costs nothing and virtual time can jump over it.
  platform::Clock::current().sleepFor(kWaitPoll);
  // The task may have finished before the caller got here, so this relies on done_ staying set.
  done_.wait();
  KVDBG(base::stringWithFormat("Task %@ completed.", name()));
}

std::string KVTask::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void KVTask::setName(std::string name) {
  std::lock_guard lock(mutex_);
  name_ = std::move(name);
}

std::function<void()> KVTask::work() const {
  std::lock_guard lock(mutex_);
  return work_;
}

void KVTask::setWork(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  work_ = std::move(work);
}

KVTaskSystem& KVTaskSystem::shared() {
  static KVTaskSystem* system = new KVTaskSystem;  // its worker lives for the process
  return *system;
}

void KVTaskSystem::run() { shared().start(); }

void KVTaskSystem::test() {
  for (int64_t n : {1, 2, 3, 2}) _test(n);
}

// test() passes 2 twice: if the first "test task 2" is still queued or running, the second caller
// waits on that one and the counter grows once for both.
void KVTaskSystem::_test(int64_t n) {
  platform::globalAsync([n] {
    KVTaskSystem& system = shared();
    auto task = KVTask::initWithNameWork(base::stringWithFormat("test task %@", n), [n, &system] {
      platform::Clock::current().sleepFor(static_cast<double>(n));
      ++system.testCounter_;
    });
    std::shared_ptr<KVTask> answered = system.addTask(task);
    answered->wait();
    platform::Console::write(
        base::stringWithFormat("ret %@ %@", answered->name(), static_cast<int64_t>(system.testCounter_)));
  });
}

KVTaskSystem::KVTaskSystem() = default;

KVTaskSystem::~KVTaskSystem() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Wakes a worker that sleeps on an empty queue; without it the join would never return.
  wakeup_.signal();
  if (thread_.joinable()) thread_.join();
  // The worker has ended or never ran, so the queue is read without the lock.
  for (auto& [name, task] : queue_) task->completed();
}

void KVTaskSystem::start() {
  std::call_once(started_, [this] { thread_ = platform::startParticipantThread([this] { procTasks(); }); });
}

std::shared_ptr<KVTask> KVTaskSystem::addTask(const std::shared_ptr<KVTask>& task) {
  // Read once, so the index and the queue agree even if the task is renamed later.
  std::string name = task->name();
  {
    std::lock_guard lock(mutex_);
    auto found = taskIndex_.find(name);
    if (found != taskIndex_.end()) return found->second;
    taskIndex_.emplace(name, task);
    queue_.emplace_back(name, task);
  }
  KVDBG(base::stringWithFormat("addTask %@", name));
  wakeup_.signal();
  return task;
}

void KVTaskSystem::procTasks() {
  while (true) {
    std::string name;
    std::shared_ptr<KVTask> task;
    {
      std::unique_lock lock(mutex_);
      if (stopping_) return;
      if (!queue_.empty()) {
        name = queue_.front().first;
        // The task stays in the queue and the index while it runs; that is how addTask finds a
        // running one.
        task = queue_.front().second;
      }
    }
    if (!task) {
      wakeup_.wait();
      continue;
    }
    KVDBG(base::stringWithFormat("procTasks get %@", name));
    if (std::function<void()> work = task->work()) {
      KVDBG(base::stringWithFormat("procTasks do %@", name));
      // A failing work must not end the one worker: every later task and
      // every waiter would hang.
      try {
        work();
      } catch (const std::exception& e) {
        KVERR(base::stringWithFormat("task %@ failed: %@", name, e.what()));
      } catch (...) {
        KVERR(base::stringWithFormat("task %@ failed", name));
      }
    }
    task->completed();
    {
      std::lock_guard lock(mutex_);
      // Still this task: addTask appends at the back and only this thread pops.
      queue_.pop_front();
      auto indexed = taskIndex_.find(name);
      if (indexed != taskIndex_.end() && indexed->second == task) taskIndex_.erase(indexed);
    }
    KVDBG(base::stringWithFormat("procTasks remove %@", name));
  }
}
