/*
 * Decides what a connection banner does when the band's state changes, and slides that banner in
 * or out together with the table under it. The decision touches no view: it maps state, banner
 * type and connection to a step, which followBandState in the header turns into calls on the
 * screen.
 */
#include "screens/devices/detail/BannerSteps.h"

#include "band/sync/BandLogic.h"
#include "platform/ui/View.h"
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
      // Bluetooth coming on matters only if the banner already shows one of these failures. With
      // the nearby type up, a band that is not connected gives `reconnect`, and a connected one
      // gives `none`.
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

void slideConnectingContainer(const std::shared_ptr<platform::ui::View>& container,
                              const std::shared_ptr<platform::ui::View>& table, double top, bool hidden, bool animated,
                              std::function<void(double offset)> placed) {
  const double offset = hidden ? -kConnectingContainerHeight : 0;
  const double alpha = hidden ? 0 : 1;
  // Without animation no frame is set here; `placed` passes the offset on, and the screen's layout
  // does the moving.
  if (!animated) {
    container->setAlpha(alpha);
    if (placed) placed(offset);
    return;
  }
  const double width = container->bounds().size.width;
  const auto parent = container->superview();
  const double height = parent ? parent->bounds().size.height : 0;
  platform::ui::View::animate(
      kConnectingSlideDuration,
      [container, table, top, offset, alpha, width, height] {
        using platform::ui::Rect;
        container->setFrame(Rect::make(0, top + offset, width, kConnectingContainerHeight));
        container->setAlpha(alpha);
        if (table) {
          // With `top` at 64, the table starts at 64 + 0 + 44 = 108 while the banner shows and at
          // 64 - 44 + 44 = 64 once it is hidden.
          const double tableTop = top + offset + kConnectingContainerHeight;
          table->setFrame(Rect::make(0, tableTop, width, height - tableTop));
        }
      },
      [placed, offset](bool) {
        // Runs whether or not the animation finished, since the flag is ignored.
        if (placed) placed(offset);
      });
}

}  // namespace screens::devices::detail
