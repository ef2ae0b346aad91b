/*
 * Carries out the centre room's tasks by turning each action into calls on the central manager. A
 * connect or disconnect files its task with the manager, issues the request, waits for the
 * callback to set a status and withdraws the task again. A scan waits in the same way but is
 * judged by what it accepted. Whatever the result, addTaskToQueue then marks the wait as over and
 * completes the result signal.
 */
#include "ble/core/BLEORCenter.h"

#include "base/Format.h"
#include "ble/core/BLECenterManager.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEPeripheralModal.h"
#include "platform/Clock.h"
#include "platform/ble/Peripheral.h"

std::shared_ptr<BLEORCenter> BLEORCenter::create() { return std::shared_ptr<BLEORCenter>(new BLEORCenter()); }

BLEORCenter::BLEORCenter() : myCenterM_(BLECenterManager::shareManager()) {}

std::string BLEORCenter::operatingRoomType() const { return "orCenter"; }

bool BLEORCenter::addTaskToQueue(const std::shared_ptr<BLETask>& task) {
  setCurrentTask(task);
  task->receivedata().setStart();
  const std::string action = task->manifest().actionType();
  if (action == "center.scan") {
    doOPScan(task);
  } else if (action == "center.cancelscan") {
    doOPCancelScan(task);
  } else if (action == "center.connect") {
    doOPConnect(task);
  } else if (action == "center.disconnect") {
    doOPDisConnect(task);
  }
  // Reached after failures too, as the operations return here in any case. The mark is set before
  // the completion, so a subscriber finds it in place.
  task->setWaitOver(true);
  task->receivedata().resultSignal().sendCompleted();
  return true;
}

namespace {
std::shared_ptr<BLECenterManager> centerManager(const BLEORCenter& room) {
  auto m = room.myCenterM();
  return m ? m : BLECenterManager::shareManager();
}
}  // namespace

void BLEORCenter::doOPScan(const std::shared_ptr<BLETask>& task) {
  auto scan = std::dynamic_pointer_cast<BLECenterTask>(task);
  if (scan) centerManager(*this)->addScanTask(scan);
  bool ended = scan && waitCentralOp(task);
  std::vector<std::shared_ptr<BLEPeripheralModal>> accepted;
  if (scan) accepted = scan->scannedPeripheral().value_or(std::vector<std::shared_ptr<BLEPeripheralModal>>{});
  // Fails when the wait didn't end, the status isn't done and nothing was accepted. If the 20
  // seconds pass with two devices accepted, the task still ends as done with those two.
  if (!ended && task->receivedata().status() != kBLEStatusDone && accepted.empty()) {
    failTask(task, base::stringWithFormat("ScanError.PeripheralCount:[%ld]", static_cast<long>(accepted.size())));
    return;
  }
  task->receivedata().setArray(std::move(accepted));
  task->receivedata().setStatus(kBLEStatusDone);
}

void BLEORCenter::doOPCancelScan(const std::shared_ptr<BLETask>& task) {
  // The scan to stop travels inside the cancel task; without one there is nothing to remove and
  // the cancel still counts as done.
  if (auto scan = task->senddata().taskForKey(kBLETask)) centerManager(*this)->removeScanTask(scan);
  task->receivedata().setStatus(kBLEStatusDone);
}

void BLEORCenter::doOPConnect(const std::shared_ptr<BLETask>& task) {
  auto manager = centerManager(*this);
  task->receivedata().setStart();
  auto record = task->senddata().pInfo();
  auto peripheral = record ? record->peripheral() : nullptr;
  // No event would come for a device that is already connected, so waiting would last until the
  // limit.
  if (peripheral && peripheral->state() == platform::ble::PeripheralState::connected) {
    task->receivedata().setStatus(kBLEStatusDone);
    return;
  }
  // Filed before the request, since the callback runs on another queue and may come before
  // connectDevice returns.
  manager->setCurrentTask(task);
  manager->connectDevice(peripheral);
  bool ended = waitCentralOp(task);
  if (!ended) {
    // Cancels the attempt, which could otherwise still succeed after the task has failed.
    manager->disconnectDevice(peripheral);
    platform::Clock::current().sleepFor(0.01);
    // The task has ended: a later event of this peripheral must not touch it.
    manager->clearCurrentTask(task);
    failTask(task, "connect timeout");
    return;
  }
  manager->clearCurrentTask(task);
  // The wait also ends when the callback reports a failure, so the status has to be checked.
  if (task->receivedata().status() != kBLEStatusDone) failTask(task, "connect error");
}

void BLEORCenter::doOPDisConnect(const std::shared_ptr<BLETask>& task) {
  auto manager = centerManager(*this);
  auto record = task->senddata().pInfo();
  auto peripheral = record ? record->peripheral() : nullptr;
  // A device already disconnected sends no event, so the request and the wait are skipped.
  if (peripheral && peripheral->state() != platform::ble::PeripheralState::disconnected) {
    manager->setCurrentTask(task);
    manager->disconnectDevice(peripheral);
    (void)waitCentralOp(task);  // the peripheral's state decides below
    manager->clearCurrentTask(task);
  }
  // The task's own record, not the room's: other centre tasks may be running.
  if (checkBTONFor(record)) {
    failTask(task, "disconnect error");
    return;
  }
  task->receivedata().setStatus(kBLEStatusDone);
}
