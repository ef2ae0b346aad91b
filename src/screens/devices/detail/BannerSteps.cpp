#include "screens/devices/detail/BannerSteps.h"

#include "band/sync/BandLogic.h"
#include "screens/devices/KVFunctionReminderErrorView.h"

namespace screens::devices::detail {

BannerStep bannerStepForBandState(int64_t state, int64_t bannerType, bool connected) {
  switch (state) {
    case kBandStateConnectFailed:
      return BannerStep::showFailure;
    case kBandStateConnected:
      return BannerStep::hide;
    case kBandStateBluetoothOff:
      return BannerStep::showBluetoothOff;
    case kBandStateBluetoothOn: {
      const bool failing = bannerType == KVFunctionReminderErrorTypeNearby ||
                           bannerType == KVFunctionReminderErrorTypeBluetoothRestart ||
                           bannerType == KVFunctionReminderErrorTypeBluetoothOff;
      return failing && !connected ? BannerStep::reconnect : BannerStep::none;
    }
    case kBandStateDisconnected:
      return BannerStep::reconnect;
    default:
      return BannerStep::none;
  }
}

}  // namespace screens::devices::detail
