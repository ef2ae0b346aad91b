#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class BLETask;

// Where and how long a task runs: the room type, the action, the time limit
// and, for compare waits, the notification type with its codes. Filled by
// the task's constructor, the caller and the profile centre before the task
// is run; read by the room while it runs.
class BLEManifest {
 public:
  std::string roomType() const;
  void setRoomType(std::string roomType);
  std::string actionType() const;
  void setActionType(std::string actionType);
  // Seconds; 30 when created.
  int64_t lastTime() const { return lastTime_.load(); }
  void setLastTime(int64_t seconds) { lastTime_.store(seconds); }
  std::string anotifyType() const;
  void setAnotifyType(std::string type);
  int64_t notifySuccess() const { return notifySuccess_.load(); }
  void setNotifySuccess(int64_t code) { notifySuccess_.store(code); }
  int64_t notifyFail() const { return notifyFail_.load(); }
  void setNotifyFail(int64_t code) { notifyFail_.store(code); }

  // "[manifest]RoomType:[%@]--ActionType:[%@]--time:[%@]--NotifyType:[%@]"
  std::string description() const;

 private:
  mutable std::mutex mutex_;  // guards the texts
  std::string roomType_;
  std::string actionType_;
  std::atomic<int64_t> lastTime_{30};
  std::string anotifyType_;
  std::atomic<int64_t> notifySuccess_{0};
  std::atomic<int64_t> notifyFail_{0};
};

// What a synchronous wait runs after the task, and how the room prepares it.
class BLEOrderList {
 public:
  std::shared_ptr<BLETask> next() const;
  void setNext(std::shared_ptr<BLETask> next);
  bool ignoreError() const { return ignoreError_.load(); }
  void setIgnoreError(bool ignore) { ignoreError_.store(ignore); }
  bool cleanNotifyArray() const { return cleanNotifyArray_.load(); }
  void setCleanNotifyArray(bool clean) { cleanNotifyArray_.store(clean); }

  std::string description() const;

 private:
  mutable std::mutex mutex_;  // guards next_
  std::shared_ptr<BLETask> next_;
  std::atomic<bool> ignoreError_{false};
  std::atomic<bool> cleanNotifyArray_{false};
};
