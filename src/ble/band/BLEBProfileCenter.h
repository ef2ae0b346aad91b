#pragma once

#include <memory>

#include "ble/core/BLEProfileCenter.h"

class BLEORBand;

// The band's profile centre: turns a band task's action and arguments into
// its characteristic, bytes and options through the band command codec, with
// the band room's device information. A task without a peripheral record
// takes the band room's. Stateless; one fills each task.
class BLEBProfileCenter : public BLEProfileCenter {
 public:
  bool fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) override;

  // The room registered for "orBand", or none.
  static std::shared_ptr<BLEORBand> getCurrentBandRoom();
};
