#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class BLEOperatingRoom;

namespace base {
template <class T>
class SharedInstance;
}

namespace platform::ble {
class Central;
class Peripheral;
}  // namespace platform::ble

// The registry of rooms by room type ("orCenter", "orBand", "orScale") and
// the distributor of the central's state and connection events to them.
// Thread safe; the events arrive on "queue.ble".
class BLEHospital : public std::enable_shared_from_this<BLEHospital> {
 public:
  // Created once: the central manager gets a weak link to it and the central
  // is brought up (doEmptyTaskToUpdateState), so its first state report
  // follows on "queue.ble".
  static std::shared_ptr<BLEHospital> defaultInstance();
  // Tests: the next defaultInstance() starts afresh.
  static void resetForTesting();

  // Replaces a room of the same type; none is ignored.
  void registerOR(const std::shared_ptr<BLEOperatingRoom>& room);
  // Detaches the room's peripheral, disconnects it and forgets the room.
  void unRegisterOR(const std::shared_ptr<BLEOperatingRoom>& room);
  std::shared_ptr<BLEOperatingRoom> curORWithType(const std::string& type) const;

  // Stores the central's state, fans it out and announces 4 and 5 with
  // "BLEBluetoothTurnedNotification".
  void changeState(platform::ble::Central& central);
  void changeConnectState(const std::shared_ptr<platform::ble::Peripheral>& peripheral, int64_t state);
  // Sends `state` to every room whose peripheral is `peripheral` (every room
  // when none is given), clearing their initial-ready mark.
  void sendSignalToOperatingRoomWithState(const std::shared_ptr<platform::ble::Peripheral>& peripheral, int64_t state);

  // The central is powered on (5).
  bool isBTHardwareON() const { return managerState_.load() == 5; }
  // YES unless the central is powered off (4).
  bool blueToothHasOpened() const { return managerState_.load() != 4; }
  int64_t managerState() const { return managerState_.load(); }

 private:
  BLEHospital() = default;
  static base::SharedInstance<BLEHospital>& instanceSlot();

  std::atomic<int64_t> managerState_{0};
  mutable std::mutex mutex_;  // guards operatingRooms_
  std::map<std::string, std::shared_ptr<BLEOperatingRoom>> operatingRooms_;
};

// The notification of a power change and its user-info key.
inline constexpr const char* kBLEBluetoothTurnedNotification = "BLEBluetoothTurnedNotification";
inline constexpr const char* kCBCMState = "CBCMState";
