#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "screens/devices/KVFunctionReminderErrorView.h"

namespace platform::ui {
class View;
}

namespace screens::devices::detail {

inline constexpr double kConnectingContainerHeight = 44;
inline constexpr double kConnectingSlideDuration = 0.382;

// Moves a screen's connecting container to its shown place (`top`, alpha 1)
// or its hidden one (`top` - 44, alpha 0), the table under it filling the
// container's superview below it: at once, or over 0.382 s. `placed` gets
// the container's offset (0 or -44) once it is there, for the screen's
// layout. Main thread.
void slideConnectingContainer(const std::shared_ptr<platform::ui::View>& container,
                              const std::shared_ptr<platform::ui::View>& table, double top, bool hidden, bool animated,
                              std::function<void(double offset)> placed);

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

// Takes the step on `screen` (setConnectingContainerHiddenAnimated and
// reconnect) and its banner; animated, as the states come while it shows.
template <class Screen>
void followBandState(Screen& screen, KVFunctionReminderErrorView* banner, int64_t state, bool connected) {
  switch (bannerStepForBandState(state, banner ? banner->errorType() : 0, connected)) {
    case BannerStep::showFailure:
      screen.setConnectingContainerHiddenAnimated(false, true);
      if (banner) banner->showErrorTip();
      break;
    case BannerStep::hide:
      screen.setConnectingContainerHiddenAnimated(true, true);
      break;
    case BannerStep::showBluetoothOff:
      screen.setConnectingContainerHiddenAnimated(false, true);
      if (banner) banner->setErrorType(KVFunctionReminderErrorTypeBluetoothOff);
      break;
    case BannerStep::reconnect:
      screen.reconnect();
      break;
    case BannerStep::none:
      break;
  }
}

}  // namespace screens::devices::detail
