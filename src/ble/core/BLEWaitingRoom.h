#pragma once

#include <functional>
#include <memory>

class BLETask;

// What BLETask::beWait and beNotify delegate to; a fresh one serves each call.
class BLEWaitingRoom {
 public:
  // Runs the task and its chain on the calling thread; YES when the last
  // task run ended with status 3. A failed task ends the chain with NO
  // unless it ignores errors. Refused with NO on the main thread.
  bool waitTask(const std::shared_ptr<BLETask>& task);
  // Blocks until the task's waitOver, polling every 100 ms for at most
  // max(lastTime, 30) seconds plus two polls; at once when lastTime < 0.
  void waiting(const std::shared_ptr<BLETask>& task);
  // Hands the task to its room and calls `block` once with whether it ended
  // with status 3: later on the room's queue from the main thread, before
  // returning from any other thread, at once when the profile refuses it.
  void notifyTaskWithResult(const std::shared_ptr<BLETask>& task, std::function<void(bool)> block);
};
