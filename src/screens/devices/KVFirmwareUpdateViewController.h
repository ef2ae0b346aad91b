#pragma once

#include <cstdint>
#include <memory>

#include "base/Date.h"
#include "base/Subscription.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui
class KVMDCircularProgressView;

// Upgrades the bound band's firmware with the image the application carries
// and shows it: the normal view (ring and percentage) while it runs, the
// low-battery view instead when the band's battery is at 5 % or less, the
// failure view when it fails; it closes itself on success. Update type 0 is
// the band (every caller), 1 the scale, whose start does nothing. While shown
// the automatic synchronisation is stopped. Views from the interface file
// "KVFirmwareUpdateViewController". Main thread only.
//
// Beyond the band controller's own failures, an upgrade that cannot start
// (no band bound) or that reports no progress for kProgressTimeout seconds
// ends in the failure view as well, reported as a failure.
class KVFirmwareUpdateViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVFirmwareUpdateViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVFirmwareUpdateViewController";
  static constexpr double kProgressTimeout = 60;
  static constexpr int64_t kLowPowerLevel = 5;
  static constexpr double kRingWidth = 184.32;
  // Accessibility identifiers of the interface file's parts: the outlet names.
  static constexpr const char* kNormalContainerId = "normalContainer";
  static constexpr const char* kLowPowerContainerId = "lowPowerContainer";
  static constexpr const char* kFailedContainerId = "failedContainer";

  KVFirmwareUpdateViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  int64_t updateType() const { return updateType_; }
  void setUpdateType(int64_t type) { updateType_ = type; }
  base::Date updateStartDate() const { return updateStartDate_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void updateFirmwareIfNeeded();
  void scaleUpdateFirmwareIfNeeded() {}
  void startUpdateFirmware();
  void showNormalContainer();
  void showLowPowerContainer();
  void showFailedContainer();

  void buttonOKTapped();
  // Starts the upgrade again from the failure view.
  void buttonRetryTapped();
  void scaleTryAgainClick();
  void scaleGvieupClick();

  // Outlets.
  std::shared_ptr<platform::ui::View> normalContainer, lowPowerContainer, failedContainer;
  std::shared_ptr<platform::ui::Label> labelNormalMainTitle, labelNormalSubTitle, labelNormalProgress,
      labelNormalProgressPercent, labelNormalProgressTip, labelNormalBottomTip;
  std::shared_ptr<KVMDCircularProgressView> progressViewNormal;
  std::shared_ptr<platform::ui::Label> labelLowPowerMainTitle, labelLowPowerSubTitle, labelLowPowerBottomTip;
  std::shared_ptr<platform::ui::ImageView> imageViewLowPower;
  std::shared_ptr<platform::ui::Button> buttonLowPowerOK;
  std::shared_ptr<platform::ui::Label> labelFailedMainTitle, labelFailedSubTitle, labelFailedBottomTip;
  std::shared_ptr<platform::ui::ImageView> imageViewFailed, failedImageView;
  std::shared_ptr<platform::ui::View> buttonContainer, scalebuttonContainer, lineView;
  std::shared_ptr<platform::ui::Button> buttonFailedOK, buttonFailedRetry, scaleTryagainButton, scaleGiveupButton;

 private:
  void connectOutlets();
  void styleViews();
  void showProgress(double percent);
  void upgradeFailed();
  // Restarts the no-progress watchdog.
  void armProgressTimeout();

  int64_t updateType_ = 0;
  base::Date updateStartDate_;
  base::Subscription upgradeSubscription_;
  uint64_t timeoutGeneration_ = 0;
};
