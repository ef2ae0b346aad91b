#pragma once

#include <memory>
#include <vector>

#include "ble/core/BLEProfileCenter.h"
#include "platform/ble/BleUuid.h"

class BLEORScale;

// The scale's profile centre: turns a scale task's action and arguments into
// its characteristic, bytes and options through the scale command codec. A
// task without a peripheral record takes the scale room's. Its messages go to
// the console only, never to the log file. Stateless; one fills each task.
class BLESProfileCenter : public BLEProfileCenter {
 public:
  // Reads the scale's clock (Current Time, 2A2B): an action beyond the
  // profile's table, since the standard characteristic is readable.
  static constexpr const char* kReadCurrentTime = "read.curtime";

  bool fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) override;

  // Finds the discovered service on the send data's peripheral and stores it
  // as its `service`; prints each service looked at, and the error with the
  // whole list when none matches.
  static bool getServiceToWithServiceUUID(BLESendData& sd, const platform::ble::Uuid& service);
  // The service as above, then its discovered characteristic as `characteristic`.
  static bool getCharacteristicToWithServiceIDCharacterID(BLESendData& sd, const platform::ble::Uuid& service,
                                                          const platform::ble::Uuid& characteristic);

  // The characteristic lists of discovery, in discovery order.
  static std::vector<platform::ble::Uuid> getScaleServiceCharateristiscUUIDs();
  static std::vector<platform::ble::Uuid> getDeviceServiceCharateristiscUUIDs();
  static std::vector<platform::ble::Uuid> getFWServiceCharateristiscUUIDs();

  // The room registered for "orScale", or none.
  static std::shared_ptr<BLEORScale> getCurrentScaleRoom();
};
