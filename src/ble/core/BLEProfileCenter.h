#pragma once

#include <memory>
#include <string>

#include "platform/ble/BleUuid.h"

class BLESendData;
class BLEManifest;
struct GattFill;

// A profile centre turns a task's action into the service, characteristic,
// bytes and options it works on. Stateless: a fresh one fills each task, on
// the thread that adds the task.
class BLEProfileCenter {
 public:
  // Where a lookup's messages go, whether each service looked at is named,
  // and whether anyone hears them now (the lines are put together only then).
  struct LookupVoice {
    void (*say)(const std::string& line);
    bool nameEachService;
    bool (*heard)();
  };

  virtual ~BLEProfileCenter() = default;

  // YES when the task is ready for its room; missing parts refuse it. The
  // base logs and refuses.
  virtual bool fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf);

 protected:
  // Finds the discovered service on the send data's peripheral and stores
  // it; NO with an ERR log listing the discovered services otherwise.
  static bool getServiceToWithServiceUUID(BLESendData& sd, const platform::ble::Uuid& service);
  // The service as above, then its discovered characteristic.
  static bool getCharacteristicToWithServiceIDCharacterID(BLESendData& sd, const platform::ble::Uuid& service,
                                                          const platform::ble::Uuid& characteristic);
  // Copies a profile's fill into the task: options, bytes, notify type and
  // codes, then resolves the service and characteristic it names (and a long
  // write's data characteristic under "kCBCharacteristisc"); the resolution
  // is the answer. Discoveries need only their service, watches nothing.
  static bool applyFill(const GattFill& fill, BLESendData& sd, BLEManifest& mf);
  // The same with the lookups speaking through `voice`; when the
  // characteristic was `resolved` before, it is not looked up again.
  static bool applyFillWith(const GattFill& fill, BLESendData& sd, BLEManifest& mf, LookupVoice voice, bool resolved);

  static bool findService(BLESendData& sd, const platform::ble::Uuid& service, LookupVoice voice);
  static bool findCharacteristic(BLESendData& sd, const platform::ble::Uuid& service,
                                 const platform::ble::Uuid& characteristic, LookupVoice voice);
};
