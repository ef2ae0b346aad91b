#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "activity/HomeSyncModel.h"
#include "base/Subscription.h"
#include "ble/profile/BandBatteryInfo.h"

namespace platform::ui {
class Button;
class Label;
class View;
}  // namespace platform::ui

namespace screens::home::detail {

class StatusHeaderPager;

// The home screen's three toasts and the texts in them; any may be null.
struct StatusToastViews {
  std::shared_ptr<platform::ui::View> failure, battery, notBind;
  std::shared_ptr<platform::ui::Label> failureText, batteryText;
};

// What a synchronisation shows on the home header and over it: the ring
// turning, its percentage and its close with the check mark or the failure,
// the failure toast with its reason, the low-battery toast read once the band
// connects (never over the failure toast), the no-band toast for a second,
// and the pull on the table that starts a synchronisation. The ring, its
// percentage and the step page's title are the pager's. Main thread only.
class StatusSyncPresenter : public std::enable_shared_from_this<StatusSyncPresenter> {
 public:
  static constexpr double kToastShownAlpha = 0.82;
  static constexpr double kToastFade = 0.2;
  static constexpr double kToastSpace = 126;
  static constexpr double kNotBindToastSeconds = 1;
  static constexpr double kFailureTextSeconds = 30;
  static constexpr int64_t kLowBatteryLevel = 15;

  struct Host {
    // A text changed in a toast.
    std::function<void()> setNeedsLayout;
    // A band synchronisation succeeded, after the ring closed on it.
    std::function<void()> synchronised;
  };

  StatusSyncPresenter(StatusToastViews views, std::shared_ptr<StatusHeaderPager> pager, double syncOffsetY, Host host);
  ~StatusSyncPresenter();
  // The toasts' looks, hidden, and their close buttons.
  void styleToasts();

  bool isSyncing() const { return isSyncing_; }
  double lastSyncFailedDate() const { return lastSyncFailedDate_; }
  bool batteryToastNeedShow() const { return batteryToastNeedShow_; }
  void setBatteryToastNeedShow(bool show) { batteryToastNeedShow_ = show; }

  void showSyncRing(const HomeSyncModel::RingState& state);
  void updateSyncWithProgress(double progress);
  void updateSyncSuccess();
  // "home_connectError_power", or "..._bluetooth" within 30 s of the last failure.
  void updateSyncFailWithReason();
  void showSyncFailWithCoreMotion();

  // Reads the connected band's battery and listens for its records until stopBattery.
  void startSyncZenTrixBattery();
  void stopBattery();
  void handleBatteryInfo(const std::optional<BandBatteryInfo>& battery);

  void showNotBindBandToast();
  void buttonDismissToastTapped(const platform::ui::Button& button);
  // The failure toast's alpha, told to the battery toast's observation.
  void setFailureToastAlpha(double alpha, bool animated);

  // The user let go of the table pulled down by `pull`: a bound band
  // synchronises, else the phone's step counter or the no-band toast.
  void pullEnded(double pull);
  static void startSyncZenTrixData();
  // Today's band night marked as synchronised by the user.
  static void recordUserHasSyncZenTrixData();

 private:
  void fadeToast(const std::shared_ptr<platform::ui::View>& toast, double alpha);
  void closeRing(bool success, std::function<void()> closed);
  // After the ring closed: the title back, and the failure toast when `showFailure`.
  void ringClosed(bool showFailure);
  void setFailureText(const std::string& text);

  StatusToastViews views_;
  std::shared_ptr<StatusHeaderPager> pager_;
  double syncOffsetY_;
  Host host_;
  bool isSyncing_ = false;
  double lastSyncFailedDate_ = 0;
  bool batteryToastNeedShow_ = false;
  // Who hears the failure toast's alpha: the battery toast while it is read.
  std::function<void(double alpha)> failureToastAlphaObserver_;
  base::Subscription batteryInfoDisposable_;
};

}  // namespace screens::home::detail
