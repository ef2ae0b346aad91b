#pragma once

#include <cstdint>

// The states the scale parts report to their owner (the scale controller).
enum ScaleState : int64_t {
  ScaleStateBindStarted = 1,
  ScaleStateBindFailed = 2,
  ScaleStateBound = 3,
  ScaleStateConnecting = 4,
  ScaleStateNotConnected = 5,
  ScaleStateConnected = 6,
  ScaleStateSyncStarted = 7,
  ScaleStateSyncFailed = 8,
  ScaleStateSyncDone = 9,
  ScaleStateUnbindStarted = 10,
  ScaleStateUnbindFailed = 11,
  ScaleStateUnbound = 12,
  ScaleStateBluetoothOff = 13,
  ScaleStateBluetoothOn = 14,
  ScaleStateDisconnected = 15,
};

// What every scale part tells its owner. An operation a receiver does not
// override is not implemented: the part then says nothing.
class ScaleLogicDelegate {
 public:
  virtual ~ScaleLogicDelegate() = default;
  virtual void sendScaleState(int64_t state) { (void)state; }
};
