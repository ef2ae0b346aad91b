#pragma once

#include "ble/core/BLEProfileCenter.h"

// The band's profile centre: turns a band task's action and arguments into
// its characteristic, bytes and options through the band command codec, with
// the band room's device information. Stateless; one fills each task.
class BLEBProfileCenter : public BLEProfileCenter {
 public:
  bool fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) override;
};
