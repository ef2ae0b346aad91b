/*
 * Prepares tasks for the centre room and hands them to it. The action chosen at creation sets the
 * time limit and whether an accepted list exists; doRegister then finds or creates the room and
 * queues the task there. While a scan runs, the central's callback fills the list as the room's
 * thread may read it, so both go through mutex_.
 */
#include "ble/core/BLECenterTask.h"

#include "ble/core/BLECTProfileCenter.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEORCenter.h"
#include "ble/core/BLEPeripheralModal.h"

namespace {

// Must equal what BLEORCenter::operatingRoomType() answers: the registry files the room under that
// text, and with a different one doRegister would miss it and create a new room each time.
constexpr const char* kCenterRoomType = "orCenter";

std::mutex& centerRoomMutex() {  // guards the lookup-create-register of the centre room
  static auto* m = new std::mutex;
  return *m;
}

}  // namespace

BLECenterTask::BLECenterTask() { manifest().setRoomType(kCenterRoomType); }

std::shared_ptr<BLECenterTask> BLECenterTask::getTask() { return std::shared_ptr<BLECenterTask>(new BLECenterTask()); }

std::shared_ptr<BLECenterTask> BLECenterTask::getTaskbyActionType(const std::string& action) {
  auto task = getTask();
  task->setTaskWithType(action);
  return task;
}

void BLECenterTask::setTaskWithType(const std::string& action) {
  manifest().setLastTime(timeLimitForAction(action));
  manifest().setActionType(action);
  std::lock_guard lock(mutex_);
  // Choosing "center.scan" again on the same task empties the list, so results of an earlier run
  // are dropped.
  if (action == "center.scan") {
    scannedPeripheral_.emplace();
  } else {
    scannedPeripheral_.reset();
  }
}

int64_t BLECenterTask::timeLimitForAction(const std::string& action) {
  if (action == "center.scan") return 20;
  if (action == "center.connect") return 30;
  return 3;
}

std::shared_ptr<BLECenterScanRecognitionProtocol> BLECenterTask::recognitor() const {
  std::lock_guard lock(mutex_);
  return recognitor_.lock();
}

void BLECenterTask::setRecognitor(const std::shared_ptr<BLECenterScanRecognitionProtocol>& recognitor) {
  std::lock_guard lock(mutex_);
  recognitor_ = recognitor;
}

std::optional<std::vector<std::shared_ptr<BLEPeripheralModal>>> BLECenterTask::scannedPeripheral() const {
  std::lock_guard lock(mutex_);
  return scannedPeripheral_;
}

bool BLECenterTask::replaceIfExsitScanPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  std::lock_guard lock(mutex_);
  // A task that isn't a scan answers false as well, and so does a null record.
  if (!scannedPeripheral_ || !peripheral) return false;
  for (auto& known : *scannedPeripheral_) {
    if (known->identiferUUID() == peripheral->identiferUUID()) {
      known = peripheral;
      return true;
    }
  }
  return false;
}

void BLECenterTask::appendScanPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  std::lock_guard lock(mutex_);
  if (!peripheral) return;
  if (!scannedPeripheral_) scannedPeripheral_.emplace();
  scannedPeripheral_->push_back(peripheral);
}

bool BLECenterTask::fillProfile() { return BLECTProfileCenter().fillSendDataWithManifest(&senddata(), &manifest()); }

void BLECenterTask::doRegister() {
  auto hospital = BLEHospital::defaultInstance();
  std::shared_ptr<BLEOperatingRoom> room;
  {
    // Lookup and registration share one lock; otherwise two first tasks could each create a room,
    // and the second registration would replace the first.
    std::lock_guard lock(centerRoomMutex());
    room = hospital->curORWithType(kCenterRoomType);
    if (!room) {
      room = BLEORCenter::create();
      hospital->registerOR(room);
    }
  }
  room->addTask(shared_from_this());
}
