#pragma once

#include <cstdint>

#include "platform/ble/BleTypes.h"

class BLEPeripheralModal;

// Numbers the registry sends on a room's event subject for the room's own
// peripheral; the central's state changes travel there as their state
// number (0 to 5).
enum BLEConnectEvent : int64_t {
  BLEConnectEventConnected = 1000,
  BLEConnectEventConnectFailed = 1001,
  BLEConnectEventDisconnected = 1002,
};

// A scan recogniser (the band and scale controllers): fills the fresh record
// from the advertisement (type, address, local name, service UUIDs) and
// answers YES when the peripheral is wanted. Called on the central's queue.
class BLECenterScanRecognitionProtocol {
 public:
  virtual ~BLECenterScanRecognitionProtocol() = default;
  virtual bool fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                                const platform::ble::AdvertisementData& advertisement) = 0;
};
