#pragma once

#include <memory>

#include "ble/core/BLEProfileCenter.h"

// The centre profile: "center.scan" (whose "kPeripheralType" selects the
// service list under "kServiceUUIDs"), "center.cancelscan", "center.connect"
// and "center.disconnect".
class BLECTProfileCenter : public BLEProfileCenter {
 public:
  bool fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) override;
};
