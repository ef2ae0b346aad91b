/*
 * Joins the four parts of a task and forwards to them: setters write into the send data, manifest
 * or order list, and the two run calls pass the task to a waiting room. That room calls back into
 * the virtual doRegister, which a subclass overrides to get any work done. The task must be owned
 * by a shared_ptr, since setters and run calls use shared_from_this.
 */
#include "ble/core/BLETask.h"

#include "base/Format.h"
#include "ble/core/BLEWaitingRoom.h"
#include "foundation/KVLogger.h"

// The parts are created here and not replaced later, so the references given out by manifest(),
// senddata() and the others stay valid as long as the task.
BLETask::BLETask()
    : manifest_(std::make_unique<BLEManifest>()),
      orderList_(std::make_unique<BLEOrderList>()),
      senddata_(std::make_unique<BLESendData>()),
      receivedata_(std::make_unique<BLEReceiveData>()) {}

BLETask::~BLETask() = default;

std::shared_ptr<BLETask> BLETask::getTask() { return std::shared_ptr<BLETask>(new BLETask()); }

std::shared_ptr<BLETask> BLETask::setSDValueForKey(BLEOptionValue value, const std::string& key) {
  senddata_->setValueForKey(std::move(value), key);
  return shared_from_this();
}

std::shared_ptr<BLETask> BLETask::setSDIntValue(int64_t value) {
  senddata_->setIntValue(value);
  return shared_from_this();
}

std::shared_ptr<BLETask> BLETask::setSDStringValue(std::string value) {
  senddata_->setStrValue(std::move(value));
  return shared_from_this();
}

std::shared_ptr<BLETask> BLETask::setSDBoolValue(bool value) {
  senddata_->setBoolValue(value);
  return shared_from_this();
}

std::shared_ptr<BLETask> BLETask::setSDDateValue(base::Date value) {
  senddata_->setDateValue(value);
  return shared_from_this();
}

std::shared_ptr<BLETask> BLETask::setSDDataValue(base::Bytes value) {
  senddata_->setDataValue(std::move(value));
  return shared_from_this();
}

std::shared_ptr<BLETask> BLETask::setSDArrayValue(std::vector<int64_t> value) {
  senddata_->setArrayValue(std::move(value));
  return shared_from_this();
}

std::shared_ptr<BLETask> BLETask::setWaitTime(int64_t seconds) {
  manifest_->setLastTime(seconds);
  return shared_from_this();
}

std::shared_ptr<BLETask> BLETask::setNotifyType(std::string type) {
  manifest_->setAnotifyType(std::move(type));
  return shared_from_this();
}

std::shared_ptr<BLETask> BLETask::setCleanNotify() {
  orderList_->setCleanNotifyArray(true);
  return shared_from_this();
}

std::shared_ptr<BLETask> BLETask::setIgnoreErrorInOrderList(bool ignore) {
  orderList_->setIgnoreError(ignore);
  return shared_from_this();
}

// A null next ends the chain and is also what comes back, so nothing may be chained on it.
std::shared_ptr<BLETask> BLETask::addNext(std::shared_ptr<BLETask> next) {
  orderList_->setNext(next);
  return next;
}

bool BLETask::beWait() { return BLEWaitingRoom().waitTask(shared_from_this()); }

void BLETask::beNotify(std::function<void(bool)> block) {
  // The waiting room is a temporary and may be gone when block runs; its observer therefore
  // captures no pointer to it.
  BLEWaitingRoom().notifyTaskWithResult(shared_from_this(), std::move(block));
}

bool BLETask::fillProfile() {
  KVLOG("[BLE Task] must be performed on sub-class.");
  return false;
}

// Nothing here sets waitOver, so beWait on a plain task polls up to the time limit unless someone
// else sets the flag.
void BLETask::doRegister() { KVLOG("[BLE Task] must call on sub-class!!!"); }

std::string BLETask::description() const {
  return base::stringWithFormat("%@, %@, %@, %@", manifest_->description(), orderList_->description(),
                                senddata_->description(), receivedata_->description());
}

void BLETask::keepSubscription(base::Subscription subscription) {
  // Entries stay until the task is destroyed, so each beNotify on the same task adds one more
  // observer.
  std::lock_guard lock(subscriptionsMutex_);
  subscriptions_.push_back(std::move(subscription));
}
