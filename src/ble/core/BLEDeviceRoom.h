#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "ble/core/BLEOperatingRoom.h"

// What the band and the scale rooms share: the delegate follows the record's
// peripheral, and the room keeps the connected device's information (`Info`)
// that its controller gives it.
template <class Info>
class BLEDeviceRoom : public BLEOperatingRoom {
 public:
  void setPinfo(std::shared_ptr<BLEPeripheralModal> pinfo) override { setDevicePinfo(std::move(pinfo)); }

  Info deviceInfo() const {
    std::lock_guard lock(infoMutex_);
    return deviceInfo_;
  }
  void setDeviceInfo(Info info) {
    std::lock_guard lock(infoMutex_);
    deviceInfo_ = std::move(info);
  }

 protected:
  BLEDeviceRoom() = default;

 private:
  mutable std::mutex infoMutex_;  // guards deviceInfo_
  Info deviceInfo_;
};
