/*
 * Runs tasks either by blocking the caller or by observing their end. The blocking path registers
 * a task with its room, polls waitOver until it is set or time runs out, then judges the run by
 * the status and moves along the chain. The observing path subscribes to the result subject,
 * registers the task and returns. Giving up a wait doesn't cancel the task; the status at that
 * moment decides the answer.
 */
#include "ble/core/BLEWaitingRoom.h"

#include <algorithm>

#include "base/Format.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/core/BLETask.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"

namespace {
// Tied to the factor 10 in waiting(), which counts these sleeps per second; change both together.
constexpr double kPollSeconds = 0.1;
// A room that works elsewhere gets at least this long before the wait gives up.
constexpr int64_t kMinimumWaitSeconds = 30;
}  // namespace

bool BLEWaitingRoom::waitTask(const std::shared_ptr<BLETask>& task) {
  if (!task) return false;
  if (BLEQueueManager::isOnMainThreadOrQueue()) {
    platform::Console::write(
        "should not run in Mainthread! ,the               while(){} block below will cause CoreBlueTooth callback "
        "be locked!");
    return false;
  }
  // The chain is walked in a loop rather than by recursion: a long chain
  // then costs no stack.
  std::shared_ptr<BLETask> current = task;
  for (;;) {
    // Cleared before doRegister because the task may be finished or refused at once; clearing it
    // afterwards could wipe that signal and make the wait run to its limit.
    current->setWaitOver(false);
    current->doRegister();
    waiting(current);
    const int64_t status = current->receivedata().status();
    const std::string roomType = current->manifest().roomType();
    if (status == kBLEStatusDone) {
      if (platform::Console::takesLines()) {
        platform::Console::write(base::stringWithFormat("<><><><><>  wait task(%@) success ", roomType));
      }
    } else {
      KVERR(base::stringWithFormat("<<<<<<<<<<< wait task(%@) (%@) ERROR: %@", roomType,
                                   current->manifest().actionType(), current->receivedata().msg()));
    }
    auto next = current->orderList().next();
    // The last task run decides: if A fails with ignoreError set and B ends with status 3, the
    // answer is YES.
    if (!next) return status == kBLEStatusDone;
    if (status != kBLEStatusDone && !current->orderList().ignoreError()) return false;
    if (platform::Console::takesLines()) {
      platform::Console::write(base::stringWithFormat("<>-------<>  next task: %@", roomType));
    }
    current = next;
  }
}

void BLEWaitingRoom::waiting(const std::shared_ptr<BLETask>& task) {
  int64_t seconds = task->manifest().lastTime();
  // A negative limit means no wait at all: the caller reads the status straight after registering.
  if (seconds < 0) return;
  seconds = std::max(seconds, kMinimumWaitSeconds);
  // Counted in sleeps, plus two spare: 5 is raised to 30 and gives 302, about 30.2 s; 45 gives
  // 452.
  const int64_t limit = seconds * 10 + 2;
  for (int64_t sleeps = 0;; ++sleeps) {
    // Tested before the limit, so a task that finishes during the last sleep is still seen.
    if (task->waitOver()) return;
    if (sleeps >= limit) {
      KVERR(base::stringWithFormat("wait over %@s, force quit!", seconds));
      return;
    }
    platform::Clock::current().sleepFor(kPollSeconds);
  }
}

void BLEWaitingRoom::notifyTaskWithResult(const std::shared_ptr<BLETask>& task, std::function<void(bool)> block) {
  if (!task) return;
  // The task owns the subject and keeps the subscription, so a strong pointer in the observer
  // could keep the task alive for good.
  std::weak_ptr<BLETask> weak = task;
  std::string roomType = task->manifest().roomType();
  base::Observer<bool> observer;
  observer.error = [roomType, block](const base::Error&) {
    KVERR(base::stringWithFormat("<<<<<<<<<  wait.Notify error :%@", roomType));
    if (block) block(false);
  };
  observer.completed = [weak, roomType, block] {
    auto t = weak.lock();
    // Completion alone isn't success: the status must be 3, and a task already destroyed counts as
    // NO.
    bool done = t && t->receivedata().status() == kBLEStatusDone;
    if (platform::Console::takesLines()) {
      platform::Console::write(base::stringWithFormat(
          done ? "<><><><><>  wait.Notify success :%@" : "<<<<<<<<<  wait.Notify error :%@", roomType));
    }
    if (block) block(done);
  };
  // Subscribed before doRegister, so an ending sent during registration still reaches the
  // observer.
  task->keepSubscription(task->receivedata().resultSignal().subscribe(std::move(observer)));
  task->doRegister();
}
