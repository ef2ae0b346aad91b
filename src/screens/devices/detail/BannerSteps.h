#pragma once

#include <cstdint>

namespace screens::devices::detail {

// What a screen with the connection banner does on a band state; the
// reminder hub and the alarm list follow the same table.
enum class BannerStep {
  none,
  showFailure,       // 1: show the bar, then the banner's next failure text
  hide,              // 2: the band is connected
  showBluetoothOff,  // 9: show the bar with type 1004
  reconnect,         // 11 always; 10 only after a failure or with Bluetooth off, while not connected
};

BannerStep bannerStepForBandState(int64_t state, int64_t bannerType, bool connected);

}  // namespace screens::devices::detail
