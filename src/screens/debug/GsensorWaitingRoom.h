#pragma once

#include <memory>
#include <string>

#include "ble/core/BLEWaitingRoom.h"

namespace platform {
class DispatchQueue;
}

// The waiting room of the raw-sensor test: runs Bluetooth tasks like any
// waiting room and hands out the serial queues the test waits on.
class GsensorWaitingRoom : public BLEWaitingRoom {
 public:
  // The Bluetooth queue of the short name "waitingRoom-<name>" (one per name
  // for the life of the process).
  static std::shared_ptr<platform::DispatchQueue> getWaitingQueue(const std::string& name);
};
