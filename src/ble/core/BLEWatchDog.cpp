/*
 * Implements a self-rescheduling timeout: a feed stamps the current time, and a delayed check on a
 * named queue compares that stamp with the timeout. A check that finds recent activity books the
 * next one, so a running dog carries one chain of checks that feeds never extend. The chain ends
 * when the dog dies or is found killed. Log lines and the callback are picked under the mutex but
 * run after it is released.
 */
#include "ble/core/BLEWatchDog.h"

#include "ble/core/BLEQueueManager.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace {
// The queue the checks run on (a timer queue of the Bluetooth stack).
constexpr const char* kDogQueue = "watchdog";
}  // namespace

BLEWatchDog::BLEWatchDog(uint64_t timeout, std::function<void(bool)> callback)
    : callback_(std::move(callback)), timeout_(timeout) {}

std::shared_ptr<BLEWatchDog> BLEWatchDog::startDogWithTimeoutCallback(uint64_t timeout,
                                                                      std::function<void(bool)> callback) {
  auto dog = initWithTimeoutCallback(timeout, std::move(callback));
  dog->feedDog();
  return dog;
}

std::shared_ptr<BLEWatchDog> BLEWatchDog::initWithTimeoutCallback(uint64_t timeout,
                                                                  std::function<void(bool)> callback) {
  // The constructor is private, so make_shared cannot reach it. The object must live in a
  // shared_ptr because scheduleCheck relies on weak_from_this.
  return std::shared_ptr<BLEWatchDog>(new BLEWatchDog(timeout, std::move(callback)));
}

void BLEWatchDog::scheduleCheck() {
  std::weak_ptr<BLEWatchDog> weak = weak_from_this();
  // Reads timeout_ without locking, since the callers already hold the non-recursive mutex.
  BLEQueueManager::getQueueWithName(kDogQueue)->after(static_cast<double>(timeout_), [weak] {
    if (auto dog = weak.lock()) dog->checkDogStatus();
  });
}

void BLEWatchDog::feedDog() {
  const char* line = nullptr;
  {
    std::lock_guard lock(mutex_);
    switch (status_) {
      case kNew:
      case kDead:
        lastFeedTime_ = platform::Clock::current().now();
        scheduleCheck();
        status_ = kRunning;
        line = "[BLE DOG] start the dog.";
        break;
      case kRunning:
        // Moves the stamp and books nothing, because a check is already pending; booking here
        // would add a chain per packet.
        lastFeedTime_ = platform::Clock::current().now();
        break;
      case kKilled:
        line = "[BLE DOG] the dog was killed!!!";
        break;
      default:
        line = "[BLE DOG] a dog from XXX";
    }
  }
  if (line) KVLOG(line);
}

void BLEWatchDog::killDog() {
  std::lock_guard lock(mutex_);
  status_ = kKilled;
}

void BLEWatchDog::checkDogStatus() {
  std::function<void(bool)> callback;
  const char* line = nullptr;
  bool died = false;
  {
    std::lock_guard lock(mutex_);
    switch (status_) {
      case kKilled:
        line = "[BLE DOG] the dog was killed!!!";
        callback_ = nullptr;
        lastFeedTime_.reset();
        break;
      case kRunning: {
        // With a timeout of 10 and feeds at 0 and 9 s, the check at 10 s sees 1 s of silence and
        // books another; at 20 s it sees 11 s and the dog dies. A missing stamp counts as no
        // silence.
        double silence = lastFeedTime_ ? platform::Clock::current().now().timeIntervalSinceDate(*lastFeedTime_) : 0;
        if (silence < static_cast<double>(timeout_)) {
          scheduleCheck();
        } else {
          line = "[BLE DOG] the dog dead!!";
          status_ = kDead;
          callback = callback_;
          died = true;
        }
        break;
      }
      case kNew:
        line = "[BLE DOG] need feed the dog!!!";
        break;
      default:
        break;
    }
  }
  if (line) KVLOG(line);
  // Called without the mutex, so the callback may feed or reconfigure this dog without
  // deadlocking.
  if (died && callback) callback(true);
}

bool BLEWatchDog::hasCallback() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(callback_);
}

void BLEWatchDog::setCallback(std::function<void(bool)> callback) {
  std::lock_guard lock(mutex_);
  callback_ = std::move(callback);
}

uint64_t BLEWatchDog::timeout() const {
  std::lock_guard lock(mutex_);
  return timeout_;
}

void BLEWatchDog::setTimeout(uint64_t seconds) {
  std::lock_guard lock(mutex_);
  timeout_ = seconds;
}

int64_t BLEWatchDog::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

// Sets the field alone and books no check, unlike feedDog.
void BLEWatchDog::setStatus(int64_t status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

std::optional<base::Date> BLEWatchDog::lastFeedTime() const {
  std::lock_guard lock(mutex_);
  return lastFeedTime_;
}

void BLEWatchDog::setLastFeedTime(std::optional<base::Date> date) {
  std::lock_guard lock(mutex_);
  lastFeedTime_ = date;
}
