#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/Date.h"

// A time-out timer for streams of incoming data: fed with every packet, it
// calls back once (with YES) when it finds the last feed `timeout` seconds
// old. Checks come every `timeout` seconds from the start, so it dies after
// between `timeout` and twice `timeout` seconds of silence. The checks hold
// it weakly: a dog nobody holds stops silently. Thread safe; the callback
// runs on the checking queue, outside the lock.
class BLEWatchDog : public std::enable_shared_from_this<BLEWatchDog> {
 public:
  enum Status : int64_t { kNew = 1, kRunning = 2, kDead = 3, kKilled = 4 };

  // A new dog, already started by one feed.
  static std::shared_ptr<BLEWatchDog> startDogWithTimeoutCallback(uint64_t timeout, std::function<void(bool)> callback);
  // A new dog with status 1.
  static std::shared_ptr<BLEWatchDog> initWithTimeoutCallback(uint64_t timeout, std::function<void(bool)> callback);

  // Records activity; starts a new or dead dog.
  void feedDog();
  // Stops the dog for good; the next check drops the callback.
  void killDog();
  // The periodic check (scheduled by the dog itself).
  void checkDogStatus();

  bool hasCallback() const;
  void setCallback(std::function<void(bool)> callback);
  uint64_t timeout() const;
  void setTimeout(uint64_t seconds);
  int64_t status() const;
  void setStatus(int64_t status);
  std::optional<base::Date> lastFeedTime() const;
  void setLastFeedTime(std::optional<base::Date> date);

 private:
  BLEWatchDog(uint64_t timeout, std::function<void(bool)> callback);
  // With mutex_ held.
  void scheduleCheck();

  mutable std::mutex mutex_;  // guards every field below
  std::function<void(bool)> callback_;
  uint64_t timeout_;
  int64_t status_ = kNew;
  std::optional<base::Date> lastFeedTime_;
};
