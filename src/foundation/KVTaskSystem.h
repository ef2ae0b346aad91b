#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Sync.h"

// One named unit of background work. A caller waits only on the task that
// KVTaskSystem::addTask answered, never on one it created (that one may have
// been discarded unrun).
class KVTask {
 public:
  KVTask(std::string name, std::function<void()> work);
  static std::shared_ptr<KVTask> initWithNameWork(std::string name, std::function<void()> work);

  // Marks the task completed; called by the worker after the work has run.
  void completed();
  bool isCompleted() const;
  // Blocks the calling thread (not the main thread for long work) until the
  // task is completed; the first check comes after a 10 ms sleep. Logs
  // "Task <name> completed." at DBG.
  void wait();

  std::string name() const;
  void setName(std::string name);
  std::function<void()> work() const;
  void setWork(std::function<void()> work);

 private:
  mutable std::mutex mutex_;  // guards isCompleted_, name_ and work_
  bool isCompleted_ = false;
  std::string name_;
  std::function<void()> work_;
  platform::Event done_;
};

// Runs named tasks one at a time, first in first out, on one worker thread.
// While a task of a name is queued or running, adding another of that name
// answers the one already there. Work must not wait for another task of the
// same system (the one worker would wait for ever).
class KVTaskSystem {
 public:
  // The application's system; its worker starts with run() and lives for the
  // process.
  static KVTaskSystem& shared();
  // Starts the shared system's worker; only the first call does anything.
  static void run();
  // The self-test: _test with 1, 2, 3 and 2 on background threads, each
  // printing "ret <task name> <counter>" to the console.
  static void test();
  static void _test(int64_t n);

  // A system of its own (tests); its worker starts with start().
  KVTaskSystem();
  // Stops the worker after the work in progress; tasks still queued are
  // marked completed unrun so no waiter blocks for ever.
  ~KVTaskSystem();
  KVTaskSystem(const KVTaskSystem&) = delete;
  KVTaskSystem& operator=(const KVTaskSystem&) = delete;

  // Starts this system's worker; only the first call does anything.
  void start();
  // The given task when it was queued, or the task of the same name already
  // queued or running.
  std::shared_ptr<KVTask> addTask(const std::shared_ptr<KVTask>& task);

 private:
  void procTasks();

  std::mutex mutex_;  // guards taskIndex_, queue_ and stopping_
  std::map<std::string, std::shared_ptr<KVTask>> taskIndex_;
  // Each task with the name it was indexed under.
  std::deque<std::pair<std::string, std::shared_ptr<KVTask>>> queue_;
  bool stopping_ = false;
  platform::Semaphore wakeup_;  // one signal per added task and at stop
  std::once_flag started_;
  std::thread thread_;
  std::atomic<int64_t> testCounter_{0};
};
