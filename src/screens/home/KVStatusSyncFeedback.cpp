// The home screen's synchronisation feedback: what the sync model publishes
// on the ring, the percentage, the toasts, the firmware prompt and
// pull-to-sync.
#include <cstdlib>

#include "band/control/BandLogicBase.h"
#include "band/firmware/PeripheralFirmware.h"
#include "band/sync/BandLogic.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/motion/CoreMotionController.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "cloud/user/KVUserInteractionHistory.h"
#include "foundation/KVAppCommonInfo.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusGoalView.h"
#include "screens/home/KVStatusViewController.h"
#include "shell/KVLoginManger.h"
#include "social/ZRStat.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/navigation/OpenScreen.h"

namespace {

constexpr const char* kPrefix = "首页同步--->";

void say(const std::string& line) { platform::Console::write(kPrefix + line); }

double nowSeconds() { return platform::Clock::current().now().timeIntervalSince1970(); }

}  // namespace

void KVStatusViewController::styleToasts() {
  for (const auto& toast : {toastViewContainer_, toastViewContainerForBattery_, notBindViewContainer}) {
    if (!toast) continue;
    toast->layer()->setCornerRadius(4);
    toast->layer()->setShadowColor(KVAppColor::HUDShadowColor());
    toast->layer()->setShadowOffset({0, 2});
    toast->layer()->setShadowOpacity(1);
    toast->setBackgroundColor(KVAppColor::HUDBackgroundColor());
    toast->setAlpha(0);
    auto weak = weakSelfAs<KVStatusViewController>();
    for (const auto& sub : toast->subviews()) {
      auto close = std::dynamic_pointer_cast<platform::ui::Button>(sub);
      if (!close) continue;
      close->addTarget(
          weak,
          [weak](platform::ui::Control& sender) {
            if (auto self = weak.lock()) self->buttonDismissToastTapped(static_cast<platform::ui::Button&>(sender));
          },
          platform::ui::kTouchUpInside);
    }
  }
}

void KVStatusViewController::fadeToast(const std::shared_ptr<platform::ui::View>& toast, double alpha) {
  if (!toast) return;
  if (toast == toastViewContainer_) return setFailureToastAlpha(alpha, true);
  platform::ui::View::animate(kToastFade, [toast, alpha] { toast->setAlpha(alpha); });
}

void KVStatusViewController::setFailureToastAlpha(double alpha, bool animated) {
  if (!toastViewContainer_) return;
  auto toast = toastViewContainer_;
  if (animated) {
    platform::ui::View::animate(kToastFade, [toast, alpha] { toast->setAlpha(alpha); });
  } else {
    toast->setAlpha(alpha);
  }
  if (failureToastAlphaObserver_) failureToastAlphaObserver_(alpha);
}

// --- subscriptions

void KVStatusViewController::subScribeFitSignal() {
  auto weak = weakSelfAs<KVStatusViewController>();
  syncModel_ = std::make_shared<HomeSyncModel>(HomeSyncModel::deviceSources());
  // Weakly, as every subscription here: the screen owns them.
  ringDisposable_ = syncModel_->ring().subscribeNext([weak](const HomeSyncModel::RingState& state) {
    if (auto self = weak.lock()) self->showSyncRing(state);
  });
  dayChangedDisposable_ = syncModel_->dayChanged().subscribeNext([weak](const HomeSyncModel::DayChange&) {
    if (auto self = weak.lock()) self->reloadDay();
  });
  syncModel_->start();
  logoutStatus_ = 0;
  logoutDisposable_ = KVLoginManger::sharedInstance()->logoutProcessSignal().subscribeNext([weak](const int64_t& x) {
    platform::Console::write(base::stringWithFormat("logout x = %ld", static_cast<long>(x)));
    if (auto self = weak.lock()) self->logoutStatus_ = x;
  });
}

void KVStatusViewController::handleBandState(int64_t state) {
  if (syncModel_) syncModel_->bandState(state);
}

void KVStatusViewController::handlePhoneState(int64_t state) {
  if (syncModel_) syncModel_->phoneState(state);
}

void KVStatusViewController::showSyncRing(const HomeSyncModel::RingState& state) {
  using Ring = HomeSyncModel::Ring;
  auto stepTitle = stepGoalView_ ? stepGoalView_->labelTitle() : nullptr;
  switch (state.ring) {
    case Ring::connecting:
      if (rotationView) {
        rotationView->appearing(layout_.syncOffsetY);
        rotationView->startRotate();
      }
      isSyncZenTrixData_ = true;
      setFailureToastAlpha(0, false);
      if (stepTitle) stepTitle->setAlpha(0);
      mirrorStepPage();
      say("开始连接");
      return;
    case Ring::connectFailed:
      say("连接失败");
      return updateSyncFailWithReason();
    case Ring::connected:
      say("连接成功");
      batteryInfoDisposable_.unsubscribe();
      return startSyncZenTrixBattery();
    case Ring::syncStarted:
      if (rotationView) rotationView->startRotate();
      setFailureToastAlpha(0, false);
      isSyncZenTrixData_ = true;
      if (stepTitle) stepTitle->setAlpha(0);
      mirrorStepPage();
      say("同步开始");
      return;
    case Ring::syncFailed:
      say("同步失败");
      return updateSyncFailWithReason();
    case Ring::syncSucceeded:
      updateSyncSuccess();
      say("同步成功");
      syncDeviceDiagnosticsToServer();
      if (BandLogicBase::hasLogin()) showFirmwareUpgradeIfNeeded();
      return;
    case Ring::progress:
      return updateSyncWithProgress(state.percent);
    case Ring::phoneStarted:
      if (rotationView) rotationView->startRotate();
      mirrorStepPage();
      isSyncZenTrixData_ = true;
      say("同步开始");
      setFailureToastAlpha(0, false);
      return;
    case Ring::phoneSucceeded:
      say("同步成功");
      return updateSyncSuccess();
    case Ring::phoneFailed:
      say("同步失败");
      return showSyncFailWithCoreMotion();
  }
}

// --- the ring

void KVStatusViewController::updateSyncWithProgress(double progress) {
  platform::Console::write(base::stringWithFormat("首页同步--->进度:%f", progress));
  if (progressLabel) {
    progressLabel->setHidden(false);
    progressLabel->setText(base::stringWithFormat("%.0f%@", progress, "%"));
    view()->setNeedsLayout();
  }
  if (rotationView) rotationView->setProgress(progress);
  mirrorStepPage();
}

void KVStatusViewController::closeRing(bool success, std::function<void()> closed) {
  if (!rotationView) {
    if (closed) closed();
    return;
  }
  rotationView->closeWithBlockIsSuccess(std::move(closed), success);
}

void KVStatusViewController::updateSyncSuccess() {
  auto weak = weakSelfAs<KVStatusViewController>();
  auto closed = [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto title = self->stepGoalView_ ? self->stepGoalView_->labelTitle() : nullptr) title->setHidden(false);
    self->isSyncZenTrixData_ = false;
    self->mirrorStepPage();
  };
  if (!rotationView) return closed();
  if (rotationView->rotationStatus() == KVRotationView::kProgress) {
    if (progressLabel) progressLabel->setHidden(true);
    return closeRing(true, closed);
  }
  auto ring = rotationView;
  ring->prepareForProgress(ring->increasing(), [weak, closed] {
    auto self = weak.lock();
    if (!self || !self->rotationView) return;
    self->rotationView->animateToProgress(100, [weak, closed] {
      if (auto self = weak.lock()) self->closeRing(true, closed);
    });
  });
}

void KVStatusViewController::updateSyncFailWithReason() {
  const bool bluetoothOn = BandLogicBase::bluetoothIsOpened();
  if (!bluetoothOn) BandLogicBase::showBluetoothOpenAlertView();
  const double now = nowSeconds();
  const bool recent = lastSyncFailedDate_ != 0 && now - lastSyncFailedDate_ < kFailureTextSeconds;
  const std::string reason = base::localized(recent ? "home_connectError_bluetooth" : "home_connectError_power");
  if (labelFailReasonContent) {
    labelFailReasonContent->setNumberOfLines(0);
    labelFailReasonContent->setAttributedText(KVMDStyleHelper::HUDOrToastAttributeTextWithTitleAndSpace(reason, kToastSpace));
    view()->setNeedsLayout();
  }
  if (progressLabel) progressLabel->setHidden(true);
  lastSyncFailedDate_ = now;
  auto weak = weakSelfAs<KVStatusViewController>();
  closeRing(false, [weak, bluetoothOn] {
    auto self = weak.lock();
    if (!self) return;
    self->isSyncZenTrixData_ = false;
    if (auto title = self->stepGoalView_ ? self->stepGoalView_->labelTitle() : nullptr) title->setHidden(false);
    self->mirrorStepPage();
    if (bluetoothOn) self->setFailureToastAlpha(kToastShownAlpha, true);
  });
}

void KVStatusViewController::showSyncFailWithCoreMotion() {
  if (labelFailReasonContent) {
    labelFailReasonContent->setNumberOfLines(0);
    labelFailReasonContent->setAttributedText(
        KVMDStyleHelper::HUDOrToastAttributeTextWithTitleAndSpace(base::localized("home_syncError_coreMotion"), kToastSpace));
    view()->setNeedsLayout();
  }
  if (progressLabel) progressLabel->setHidden(true);
  auto weak = weakSelfAs<KVStatusViewController>();
  closeRing(false, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->isSyncZenTrixData_ = false;
    if (auto title = self->stepGoalView_ ? self->stepGoalView_->labelTitle() : nullptr) title->setHidden(false);
    self->mirrorStepPage();
    self->setFailureToastAlpha(kToastShownAlpha, true);
  });
}

// --- battery

void KVStatusViewController::startSyncZenTrixBattery() {
  BandLogicBase::bandQueue()->async([] {
    auto logic = BandLogic::shareInstance();
    if (logic->isConnectedBand()) logic->setupLogic()->readBatteryWithNeedNotify(true);
  });
  auto weak = weakSelfAs<KVStatusViewController>();
  batteryInfoDisposable_ = BandLogic::shareInstance()->batteryInfoSignal().subscribeNext(
      [weak](const std::optional<BandBatteryInfo>& battery) {
        platform::mainQueue().async([weak, battery] {
          if (auto self = weak.lock()) self->handleBatteryInfo(battery);
        });
      });
  failureToastAlphaObserver_ = [weak](double alpha) {
    auto self = weak.lock();
    if (!self || !self->toastViewContainerForBattery_) return;
    if (alpha != 0) {
      self->toastViewContainerForBattery_->setAlpha(0);
    } else if (self->aBettaryToastNeedShow_) {
      self->fadeToast(self->toastViewContainerForBattery_, kToastShownAlpha);
    }
  };
}

void KVStatusViewController::handleBatteryInfo(const std::optional<BandBatteryInfo>& battery) {
  if (!battery || !BandLogicBase::bluetoothIsOpened()) return;
  const int64_t level = battery->batteryLevel();
  // A level outside 0 to 100 is no reading.
  if (level < 0 || level > 100 || level > kLowBatteryLevel) return;
  if (battery->batteryStatus() == BandBatteryInfo::kStatusCharging) {
    if (toastViewContainerForBattery_) toastViewContainerForBattery_->setAlpha(0);
    aBettaryToastNeedShow_ = false;
    return;
  }
  if (labelFailForBattery) {
    // The table's text is the format: the checked formatter marks a wrong one instead of failing.
    const std::string text = base::stringWithFormat(base::localized("home_lowPower_quickly_charge"), level);
    labelFailForBattery->setNumberOfLines(0);
    labelFailForBattery->setAttributedText(KVMDStyleHelper::HUDOrToastAttributeTextWithTitleAndSpace(text, kToastSpace));
    view()->setNeedsLayout();
  }
  aBettaryToastNeedShow_ = true;
  const bool failureShown = toastViewContainer_ && toastViewContainer_->alpha() != 0;
  if (failureShown) {
    if (toastViewContainerForBattery_) toastViewContainerForBattery_->setAlpha(0);
  } else {
    fadeToast(toastViewContainerForBattery_, kToastShownAlpha);
  }
}

// --- after a synchronisation

void KVStatusViewController::showFirmwareUpgradeIfNeeded() {
  const bool due = PeripheralFirmware::isNeedUpgradeZenTrixFw() && logoutStatus_ != 1;
  if (due) {
    platform::Console::write("Need update ZenTrix fw....");
    bool prompt = !KVAppCommonInfo::defaultAppCommonInfo()->appSignForWithoutUpgradeFW();
    if (prompt) {
      std::optional<BandBatteryInfo> battery = KVBandInfo::defaultBandInfo()->currentBatteryInfo();
      if (battery && battery->batteryLevel() <= kFirmwarePromptBatteryLevel) {
        prompt = !isAlreayTipFwUpgradeAtLowPower_;
        isAlreayTipFwUpgradeAtLowPower_ = true;
      }
    }
    if (prompt && isViewLoaded() && view()->window()) {
      if (auto made = ui::makeScreen(kFirmwareUpdateClass, "KVStatusViewController")) presentViewController(made, true);
    }
  }
}

// --- toasts

void KVStatusViewController::showNotBindBandToast() {
  auto toast = notBindViewContainer;
  if (!toast) return;
  fadeToast(toast, kToastShownAlpha);
  auto weak = weakSelfAs<KVStatusViewController>();
  platform::mainQueue().after(kNotBindToastSeconds, [weak, toast] {
    if (auto self = weak.lock()) self->fadeToast(toast, 0);
  });
}

void KVStatusViewController::buttonDismissToastTapped(const platform::ui::Button& button) {
  const std::shared_ptr<platform::ui::View> toast = button.superview();
  if (toast == toastViewContainerForBattery_) {
    aBettaryToastNeedShow_ = false;
    fadeToast(toastViewContainerForBattery_, 0);
  } else if (toast == toastViewContainer_) {
    fadeToast(toastViewContainer_, 0);
  }
}

// --- pull-to-sync

void KVStatusViewController::recordUserHasSyncZenTrixData() {
  base::Result<std::optional<KVBandDataModel>> today = KVBandDataModel::modelOfDate(platform::Clock::current().now());
  if (!today.ok() || !today.value() || !today.value()->summaryOfBand) return;
  KVUserInteractionHistory::shareInstance().setBoolForKey(true, std::to_string(today.value()->summaryOfBand->sleepStop));
}

void KVStatusViewController::startSyncZenTrixData() { BandLogic::shareInstance()->startSyncData(); }

void KVStatusViewController::scrollViewDidEndDraggingWillDecelerate(platform::ui::ScrollView& scrollView, bool) {
  if (&scrollView != tableView.get()) return;
  if (toastViewContainer_ && toastViewContainer_->alpha() != 0) setFailureToastAlpha(0, true);
  const double pull = -scrollView.contentOffset().y;
  if (pull < layout_.syncOffsetY) return;
  const bool bound = KVBandInfo::defaultBandInfo()->hasBindedBand();
  if (!bound) {
    if (!rotationView || rotationView->rotationStatus() != KVRotationView::kIdle) return;
    auto phone = CoreMotionController::defaultController();
    if (phone->whetherToUseCoreMotion()) {
      if (!phone->workingOn()) phone->startCoreMotion();
      phone->fetchCMDataFromLastSync();
    } else {
      showNotBindBandToast();
    }
    return;
  }
  if (isSyncZenTrixData_) return;
  ZRStat::logCountEventID("HomePullDownPage");
  if (rotationView) rotationView->startRotate();
  mirrorStepPage();
  isSyncZenTrixData_ = true;
  startSyncZenTrixData();
  recordUserHasSyncZenTrixData();
}
