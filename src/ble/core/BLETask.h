#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Subscription.h"
#include "ble/core/BLEManifest.h"
#include "ble/core/BLEReceiveData.h"
#include "ble/core/BLESendData.h"

// One named Bluetooth operation on one kind of device: its manifest (room,
// action, time limit), order list (chain), send data and receive data. The
// device controllers build a task with the constructor of its kind, set it
// up with the chained set-up operations, then wait for it on one of their
// own serial queues (beWait) or observe its end (beNotify).
class BLETask : public std::enable_shared_from_this<BLETask> {
 public:
  virtual ~BLETask();
  BLETask(const BLETask&) = delete;
  BLETask& operator=(const BLETask&) = delete;

  // A task of no kind with no action (30 s).
  static std::shared_ptr<BLETask> getTask();

  BLEManifest& manifest() const { return *manifest_; }
  BLEOrderList& orderList() const { return *orderList_; }
  BLESendData& senddata() const { return *senddata_; }
  BLEReceiveData& receivedata() const { return *receivedata_; }
  // YES once the room has finished (or refused) the task. Setting it ends a
  // synchronous wait early; it does not stop the room.
  bool waitOver() const { return waitOver_.load(); }
  void setWaitOver(bool over) { waitOver_.store(over); }

  // Set-up; each returns this task so that calls chain.
  std::shared_ptr<BLETask> setSDValueForKey(BLEOptionValue value, const std::string& key);
  std::shared_ptr<BLETask> setSDIntValue(int64_t value);
  std::shared_ptr<BLETask> setSDStringValue(std::string value);
  std::shared_ptr<BLETask> setSDBoolValue(bool value);
  std::shared_ptr<BLETask> setSDDateValue(base::Date value);
  std::shared_ptr<BLETask> setSDDataValue(base::Bytes value);
  std::shared_ptr<BLETask> setSDArrayValue(std::vector<int64_t> value);
  std::shared_ptr<BLETask> setWaitTime(int64_t seconds);
  std::shared_ptr<BLETask> setNotifyType(std::string type);
  std::shared_ptr<BLETask> setCleanNotify();
  std::shared_ptr<BLETask> setIgnoreErrorInOrderList(bool ignore);
  // Sets `next` and returns `next` (not this task), so that
  // first->addNext(second)->addNext(third) builds first, second, third.
  std::shared_ptr<BLETask> addNext(std::shared_ptr<BLETask> next);

  // Runs the task and its chain on the calling thread; YES when the last
  // task run ended with status 3. Refused with NO on the main thread.
  bool beWait();
  // Hands the task to its room and calls `block` once: YES when the result
  // subject completes with status 3, NO otherwise. The chain is not followed.
  void beNotify(std::function<void(bool)> block);

  // Fills the send data for the action through the kind's profile centre;
  // NO refuses the task. The base logs and refuses.
  virtual bool fillProfile();
  // Hands the task to the room of its kind, creating and registering the
  // room when there is none. The base only logs.
  virtual void doRegister();

  // "%@, %@, %@, %@" of the four parts.
  std::string description() const;

  // Keeps an observer of this task's subjects alive as long as the task.
  void keepSubscription(base::Subscription subscription);

 protected:
  BLETask();

 private:
  std::unique_ptr<BLEManifest> manifest_;
  std::unique_ptr<BLEOrderList> orderList_;
  std::unique_ptr<BLESendData> senddata_;
  std::unique_ptr<BLEReceiveData> receivedata_;
  std::atomic<bool> waitOver_{false};

  std::mutex subscriptionsMutex_;  // guards subscriptions_
  std::vector<base::Subscription> subscriptions_;
};
