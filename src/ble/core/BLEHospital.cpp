/*
 * Keeps the rooms by type and passes the central's events on to them. Creating the registry links
 * it to the central manager and then wakes the central, so the first state report already finds
 * it. Events come in through changeState and changeConnectState, and both end in one fan-out over
 * a copy of the room list.
 */
#include "ble/core/BLEHospital.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "ble/core/BLECenterManager.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/core/BLEPeripheralModal.h"
#include "foundation/KVLogger.h"
#include "platform/ble/Central.h"

base::SharedInstance<BLEHospital>& BLEHospital::instanceSlot() {
  static auto* slot = new base::SharedInstance<BLEHospital>(
      [] {
        auto created = std::shared_ptr<BLEHospital>(new BLEHospital());
        BLECenterManager::shareManager()->setMyHospital(created);
        return created;
      },
      // Outside the slot's lock: it sleeps, and other threads may already use
      // the registry meanwhile (the state report reaches it through the weak link).
      [](const std::shared_ptr<BLEHospital>&) { BLECenterManager::shareManager()->doEmptyTaskToUpdateState(); });
  return *slot;
}

std::shared_ptr<BLEHospital> BLEHospital::defaultInstance() { return instanceSlot().get(); }

void BLEHospital::resetForTesting() { instanceSlot().reset(); }

void BLEHospital::registerOR(const std::shared_ptr<BLEOperatingRoom>& room) {
  if (!room) return;
  // Asked before locking, so the room's own code doesn't run under mutex_.
  std::string type = room->operatingRoomType();
  std::lock_guard lock(mutex_);
  operatingRooms_[type] = room;
}

void BLEHospital::unRegisterOR(const std::shared_ptr<BLEOperatingRoom>& room) {
  if (!room) return;
  auto record = room->pinfo();
  auto peripheral = record ? record->peripheral() : nullptr;
  if (peripheral) {
    // The delegate goes first, so the room gets no more peripheral callbacks while the connection
    // is being cancelled.
    peripheral->setDelegate({});
    BLECenterManager::shareManager()->disconnectDevice(peripheral);
  }
  std::string type = room->operatingRoomType();
  std::lock_guard lock(mutex_);
  operatingRooms_.erase(type);
}

std::shared_ptr<BLEOperatingRoom> BLEHospital::curORWithType(const std::string& type) const {
  std::lock_guard lock(mutex_);
  auto it = operatingRooms_.find(type);
  return it == operatingRooms_.end() ? nullptr : it->second;
}

void BLEHospital::changeState(platform::ble::Central& central) {
  int64_t state = static_cast<int64_t>(central.state());
  // Stored before the rooms hear of it, so a room that asks isBTHardwareON() in response gets the
  // new answer.
  managerState_.store(state);
  KVLOG(base::stringWithFormat("[BLE State] center manager change to %@", state));
  sendSignalToOperatingRoomWithState(nullptr, state);
  // State 4 goes to the rooms and then out as a notification with CBCMState 4; state 3 reaches the
  // rooms alone.
  if (state == 4 || state == 5) {
    base::NotificationCenter::defaultCenter().postNotificationName(kBLEBluetoothTurnedNotification,
                                                                   base::json{{kCBCMState, state}});
  }
}

void BLEHospital::changeConnectState(const std::shared_ptr<platform::ble::Peripheral>& peripheral, int64_t state) {
  sendSignalToOperatingRoomWithState(peripheral, state);
}

void BLEHospital::sendSignalToOperatingRoomWithState(const std::shared_ptr<platform::ble::Peripheral>& peripheral,
                                                     int64_t state) {
  std::vector<std::shared_ptr<BLEOperatingRoom>> rooms;
  {
    std::lock_guard lock(mutex_);
    // The copy holds strong references: a room unregistered meanwhile stays alive for the loop,
    // and a subscriber may call the registry back without a deadlock.
    for (const auto& [type, room] : operatingRooms_) rooms.push_back(room);
  }
  for (const auto& room : rooms) {
    if (peripheral) {
      auto record = room->pinfo();
      // Matches by object, not by identifier; a room without a record gets no event that names a
      // peripheral.
      if (!record || record->peripheral() != peripheral) continue;
    }
    // Cleared before the send, so subscribers see the mark down; this holds for a connect (1000)
    // too.
    room->setInitialReady(false);
    room->msgSignal().sendNext(state);
  }
}
