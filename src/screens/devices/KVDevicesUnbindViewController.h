#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/Date.h"
#include "base/Subscription.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// Releases the bound band: the band controller first synchronises it, then
// the user confirms and the controller unbinds it on the server and on the
// band. When the band cannot be reached or the synchronisation fails the
// user may go ahead without it. Every step is a usage event, with the times
// the synchronisation and the whole unbind took. Works only through the
// band controller and its state signal (while shown); pops itself 1 s after
// success. Created plainly; views from the interface file
// "KVDevicesUnbindViewController". Main thread only.
//
// An unbind that goes ahead from the connection-failure alert the button
// raised (no synchronisation was started) takes its start time when the
// unbind starts, with no time on the synchronisation.
class KVDevicesUnbindViewController : public KVBaseViewController, public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVDevicesUnbindViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVDevicesUnbindViewController";
  static constexpr double kPopDelay = 1;
  enum UnbindStatus : int64_t { kIdle = 0, kSynchronising = 1, kUnbinding = 2 };
  enum LinkBand : int64_t { kLinkConfirmed = 1, kLinkConnectFailed = 2, kLinkSyncFailed = 3 };
  // Accessibility identifiers of the interface file's parts: the outlet names.
  static constexpr const char* kNavigationContainerId = "unbind.navigationContainer";
  static constexpr const char* kTitleId = "labelNavigationTitle";
  static constexpr const char* kBackId = "unbind.back";
  static constexpr const char* kIconId = "imageViewIcon";
  static constexpr const char* kBottomTipId = "labelBottomTip";
  static constexpr const char* kUnbindId = "buttonUnbind";

  KVDevicesUnbindViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  int64_t unbindStatus() const { return unbindStatus_; }
  int64_t linkBand() const { return linkBand_; }
  std::optional<base::Date> unbindStartDate() const { return unbindStartDate_; }
  double timeOnSync() const { return timeOnSync_; }
  const std::shared_ptr<KVAlertView>& unbindAlertView() const { return unbindAlertView_; }
  const std::shared_ptr<KVAlertView>& connectFailAlertView() const { return connectFailAlertView_; }
  const std::shared_ptr<KVAlertView>& syncFailAlertView() const { return syncFailAlertView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void buttonBackTapped();
  void buttonUnbindTapped();
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;
  // What a band state does to the screen; the state subscription calls it.
  void handleBandState(int64_t state);

  // Outlets.
  std::shared_ptr<platform::ui::View> navigationContainer;
  std::shared_ptr<platform::ui::Label> labelNavigationTitle, labelBottomTip;
  std::shared_ptr<platform::ui::ImageView> imageViewIcon;
  std::shared_ptr<platform::ui::Button> buttonUnbind, buttonBack;
  // The tip's distance above the view's bottom.
  double labelBottomTipBottomConstraint = 24;

 private:
  void showConnectFailAlert();
  std::shared_ptr<KVAlertView> showAlert(const char* messageKey, const char* cancelKey, const char* otherKey);
  // Seconds from the start time to now; 0 without one.
  double secondsSinceStart() const;

  int64_t unbindStatus_ = kIdle;
  int64_t linkBand_ = kLinkConfirmed;
  std::optional<base::Date> unbindStartDate_;
  double timeOnSync_ = 0;
  // The connection-failure alert showing came from the button, before any
  // synchronisation started.
  bool connectFailFromButton_ = false;
  base::Subscription unBindDisposable_;
  std::shared_ptr<KVAlertView> unbindAlertView_, connectFailAlertView_, syncFailAlertView_;
};
