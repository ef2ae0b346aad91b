/*
 * Routes a task of one kind to the helpers its TaskKindSupport can make: a short-lived profile
 * centre that fills in the send data, and a room, shared through the hospital, that runs it.
 */
#include "ble/core/detail/BLETaskKind.h"

#include "base/Format.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/core/BLEProfileCenter.h"
#include "ble/core/BLETask.h"
#include "foundation/KVLogger.h"

namespace ble::detail {

bool fillWithKind(TaskKindSupport& kind, BLETask& task) {
  std::function<std::unique_ptr<BLEProfileCenter>()> make;
  {
    std::lock_guard lock(kind.mutex);
    make = kind.makeProfileCenter;
  }
  // The maker was copied under the lock and runs outside it, so making a centre does not hold up
  // other tasks.
  std::unique_ptr<BLEProfileCenter> centre = make ? make() : nullptr;
  if (!centre) {
    KVERR(base::stringWithFormat("[BLE Task] no profile centre for %@", task.manifest().roomType()));
    return false;
  }
  return centre->fillSendDataWithManifest(&task.senddata(), &task.manifest());
}

void registerWithKind(TaskKindSupport& kind, const std::shared_ptr<BLETask>& task, const std::string& roomType) {
  auto hospital = BLEHospital::defaultInstance();
  std::shared_ptr<BLEOperatingRoom> room;
  {
    std::lock_guard lock(kind.mutex);
    // Lookup, creation and registration share one lock, so two tasks arriving together cannot each
    // create a room.
    room = hospital->curORWithType(roomType);
    if (!room && kind.makeRoom) {
      room = kind.makeRoom();
      hospital->registerOR(room);
    }
  }
  if (!room) {
    // Nothing can run the task: end it now so that no caller waits for it.
    KVERR(base::stringWithFormat("[BLE Task] no room of type %@ for %@", roomType, task->manifest().actionType()));
    // The error is set before the wait ends, so a woken caller finds it.
    task->receivedata().setError(base::stringWithFormat("no room of type %@", roomType));
    task->setWaitOver(true);
    task->receivedata().sendResultError();
    return;
  }
  room->addTask(task);
}

}  // namespace ble::detail
