/*
 * Turns the states of a band or phone synchronisation into what the header's ring, percentage
 * label and toasts show. showSyncRing takes a state in: starting states set isSyncing_, ending
 * ones close the ring, and the ring's closed callback reaches ringClosed, which clears the flag.
 * Once the toasts are styled, the failure toast's alpha goes through setFailureToastAlpha, whose
 * observer keeps the battery toast out of its way. Callbacks hold the presenter weakly, so a
 * shared_ptr has to own it before its methods run.
 */
#include "screens/home/detail/StatusSyncPresenter.h"

#include <string>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandLogic.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/motion/CoreMotionController.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "cloud/user/KVUserInteractionHistory.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusGoalView.h"
#include "screens/home/detail/StatusHeaderPager.h"
#include "social/ZRStat.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVMDStyleHelper.h"

namespace screens::home::detail {

namespace {

constexpr const char* kSyncLinePrefix = "首页同步--->";

void sayOnSync(const std::string& line) { platform::Console::write(kSyncLinePrefix + line); }

// Seconds since 1970, so the 0 that lastSyncFailedDate_ starts with can stand for no failure yet.
double secondsNow() { return platform::Clock::current().now().timeIntervalSince1970(); }

}  // namespace

// The pager must not be null, since the methods use it without a check. The toasts, the labels and
// the host's callbacks may be missing and are tested before use.
StatusSyncPresenter::StatusSyncPresenter(StatusToastViews views, std::shared_ptr<StatusHeaderPager> pager,
                                         double syncOffsetY, Host host)
    : views_(std::move(views)), pager_(std::move(pager)), syncOffsetY_(syncOffsetY), host_(std::move(host)) {}

StatusSyncPresenter::~StatusSyncPresenter() = default;

void StatusSyncPresenter::styleToasts() {
  // Weak, because the presenter owns the toasts, they own their buttons and the buttons keep the
  // action: a strong pointer here would close that circle and keep them all alive.
  std::weak_ptr<StatusSyncPresenter> weak = weak_from_this();
  for (const auto& toast : {views_.failure, views_.battery, views_.notBind}) {
    if (!toast) continue;
    toast->layer()->setCornerRadius(4);
    toast->layer()->setShadowColor(KVAppColor::HUDShadowColor());
    toast->layer()->setShadowOffset({0, 2});
    toast->layer()->setShadowOpacity(1);
    toast->setBackgroundColor(KVAppColor::HUDBackgroundColor());
    toast->setAlpha(0);
    // Looks at direct subviews alone. buttonDismissToastTapped tells the toast by the button's
    // superview, so a close button nested deeper would match no toast.
    for (const auto& sub : toast->subviews()) {
      auto close = std::dynamic_pointer_cast<platform::ui::Button>(sub);
      if (!close) continue;
      close->addAction(
          [weak](platform::ui::Control& sender) {
            if (auto self = weak.lock()) self->buttonDismissToastTapped(static_cast<platform::ui::Button&>(sender));
          },
          platform::ui::kTouchUpInside);
    }
  }
}

void StatusSyncPresenter::fadeToast(const std::shared_ptr<platform::ui::View>& toast, double alpha) {
  if (!toast) return;
  // The failure toast takes the route that also tells the observer. Fading it directly would leave
  // the battery toast unaware that it came or went.
  if (toast == views_.failure) return setFailureToastAlpha(alpha, true);
  platform::ui::View::animate(kToastFade, [toast, alpha] { toast->setAlpha(alpha); });
}

void StatusSyncPresenter::setFailureToastAlpha(double alpha, bool animated) {
  if (!views_.failure) return;
  auto toast = views_.failure;
  if (animated) {
    platform::ui::View::animate(kToastFade, [toast, alpha] { toast->setAlpha(alpha); });
  } else {
    toast->setAlpha(alpha);
  }
  // The observer hears the target alpha, 0 or 0.82, not the values in between, so it can treat
  // anything but 0 as shown.
  if (failureToastAlphaObserver_) failureToastAlphaObserver_(alpha);
}

// --- the ring

void StatusSyncPresenter::showSyncRing(const HomeSyncModel::RingState& state) {
  using Ring = HomeSyncModel::Ring;
  const auto& ring = pager_->rotationView();
  auto page = pager_->stepGoalView();
  auto stepTitle = page ? page->labelTitle() : nullptr;
  switch (state.ring) {
    case Ring::connecting:
      if (ring) {
        ring->appearing(syncOffsetY_);
        ring->startRotate();
      }
      // Set from here until ringClosed, and pullEnded ignores a bound band's pull meanwhile.
      isSyncing_ = true;
      // Telling the observer 0 also lets a battery toast that is still wanted come back while the
      // ring turns.
      setFailureToastAlpha(0, false);
      if (stepTitle) stepTitle->setAlpha(0);
      pager_->mirrorStepPage();
      sayOnSync("开始连接");
      return;
    case Ring::connectFailed:
      sayOnSync("连接失败");
      return updateSyncFailWithReason();
    case Ring::connected:
      sayOnSync("连接成功");
      // Drops the listener of an earlier connection before startSyncZenTrixBattery stores a new
      // one. The ring and isSyncing_ stay as they are, as connecting is only the first half of the
      // run.
      batteryInfoDisposable_.unsubscribe();
      return startSyncZenTrixBattery();
    case Ring::syncStarted:
      if (ring) ring->startRotate();
      setFailureToastAlpha(0, false);
      isSyncing_ = true;
      if (stepTitle) stepTitle->setAlpha(0);
      pager_->mirrorStepPage();
      sayOnSync("同步开始");
      return;
    case Ring::syncFailed:
      sayOnSync("同步失败");
      return updateSyncFailWithReason();
    case Ring::syncSucceeded:
      updateSyncSuccess();
      sayOnSync("同步成功");
      // Called in the same turn as updateSyncSuccess and not chained to the ring's closed
      // callback. A phone synchronisation that succeeds does not reach the host.
      if (host_.synchronised) host_.synchronised();
      return;
    case Ring::progress:
      return updateSyncWithProgress(state.percent);
    // Unlike syncStarted, the phone's run leaves the alpha of the step title alone.
    case Ring::phoneStarted:
      if (ring) ring->startRotate();
      pager_->mirrorStepPage();
      isSyncing_ = true;
      sayOnSync("同步开始");
      setFailureToastAlpha(0, false);
      return;
    case Ring::phoneSucceeded:
      sayOnSync("同步成功");
      return updateSyncSuccess();
    case Ring::phoneFailed:
      sayOnSync("同步失败");
      return showSyncFailWithCoreMotion();
  }
}

void StatusSyncPresenter::updateSyncWithProgress(double progress) {
  platform::Console::write(base::stringWithFormat("首页同步--->进度:%f", progress));
  if (const auto& label = pager_->progressLabel()) {
    label->setHidden(false);
    // Progress counts from 0 to 100, not from 0 to 1: 37 reads as "37%". The sign is passed as an
    // argument because a bare one in the format would start a conversion.
    label->setText(base::stringWithFormat("%.0f%@", progress, "%"));
    if (host_.setNeedsLayout) host_.setNeedsLayout();
  }
  if (const auto& ring = pager_->rotationView()) ring->setProgress(progress);
  pager_->mirrorStepPage();
}

// Without a ring the callback runs at once, so the state that ringClosed resets does not wait for
// a close that cannot happen.
void StatusSyncPresenter::closeRing(bool success, std::function<void()> closed) {
  const auto& ring = pager_->rotationView();
  if (!ring) {
    if (closed) closed();
    return;
  }
  ring->closeWithBlockIsSuccess(std::move(closed), success);
}

void StatusSyncPresenter::ringClosed(bool showFailure) {
  // The one place that clears the flag. A path that ends a synchronisation without getting here
  // would leave a bound band's pulls ignored.
  isSyncing_ = false;
  if (auto page = pager_->stepGoalView()) {
    if (auto title = page->labelTitle()) title->setHidden(false);
  }
  pager_->mirrorStepPage();
  if (showFailure) setFailureToastAlpha(kToastShownAlpha, true);
}

void StatusSyncPresenter::updateSyncSuccess() {
  std::weak_ptr<StatusSyncPresenter> weak = weak_from_this();
  auto closed = [weak] {
    if (auto self = weak.lock()) self->ringClosed(false);
  };
  auto ring = pager_->rotationView();
  if (!ring) return closed();
  // A ring already showing a percentage closes directly. Otherwise three steps are chained, each
  // started by the callback of the one before: prepare, run to 100, close. The weak pointer is
  // locked again in each, since the presenter may be gone by then.
  if (ring->rotationStatus() == KVRotationView::kProgress) {
    if (const auto& label = pager_->progressLabel()) label->setHidden(true);
    return closeRing(true, closed);
  }
  // Turning without a percentage: it runs up to 100 first.
  ring->prepareForProgress(ring->increasing(), [weak, closed] {
    auto self = weak.lock();
    if (!self || !self->pager_->rotationView()) return;
    self->pager_->rotationView()->animateToProgress(100, [weak, closed] {
      if (auto self = weak.lock()) self->closeRing(true, closed);
    });
  });
}

void StatusSyncPresenter::setFailureText(const std::string& text) {
  if (!views_.failureText) return;
  // Zero lifts the line limit, as in UIKit, so a long localized text wraps instead of being cut.
  views_.failureText->setNumberOfLines(0);
  views_.failureText->setAttributedText(KVMDStyleHelper::HUDOrToastAttributeTextWithTitleAndSpace(text, kToastSpace));
  if (host_.setNeedsLayout) host_.setNeedsLayout();
}

void StatusSyncPresenter::updateSyncFailWithReason() {
  // Read once and captured, so the choice between alert and toast stays the same even if Bluetooth
  // is switched while the ring closes.
  const bool bluetoothOn = BandLogicBase::bluetoothIsOpened();
  if (!bluetoothOn) BandLogicBase::showBluetoothOpenAlertView();
  const double now = secondsNow();
  // The 30 seconds run from the latest failure, not the first. Failures at 1000, 1020, 1045 and
  // 1080 give the power text, then the Bluetooth text twice (gaps of 20 and 25), then the power
  // text again (a gap of 35).
  const bool recent = lastSyncFailedDate_ != 0 && now - lastSyncFailedDate_ < kFailureTextSeconds;
  setFailureText(base::localized(recent ? "home_connectError_bluetooth" : "home_connectError_power"));
  if (const auto& label = pager_->progressLabel()) label->setHidden(true);
  // Has to follow the comparison above: stored earlier, the gap would be 0 and a first failure
  // would already count as recent.
  lastSyncFailedDate_ = now;
  std::weak_ptr<StatusSyncPresenter> weak = weak_from_this();
  // With Bluetooth off the alert asks for it: no toast over it.
  closeRing(false, [weak, bluetoothOn] {
    if (auto self = weak.lock()) self->ringClosed(bluetoothOn);
  });
}

// Leaves lastSyncFailedDate_ untouched, so a phone failure does not change which text the next
// band failure gets. Bluetooth plays no part here, so the toast follows the close in either case.
void StatusSyncPresenter::showSyncFailWithCoreMotion() {
  setFailureText(base::localized("home_syncError_coreMotion"));
  if (const auto& label = pager_->progressLabel()) label->setHidden(true);
  std::weak_ptr<StatusSyncPresenter> weak = weak_from_this();
  closeRing(false, [weak] {
    if (auto self = weak.lock()) self->ringClosed(true);
  });
}

// --- battery

void StatusSyncPresenter::startSyncZenTrixBattery() {
  BandLogicBase::bandQueue()->async([] {
    auto logic = BandLogic::shareInstance();
    // Asked on the band's queue, right before the read, because the band may have gone between the
    // call and this block.
    if (logic->isConnectedBand()) logic->setupLogic()->readBatteryWithNeedNotify(true);
  });
  std::weak_ptr<StatusSyncPresenter> weak = weak_from_this();
  batteryInfoDisposable_ = BandLogic::shareInstance()->batteryInfoSignal().subscribeNext(
      [weak](const std::optional<BandBatteryInfo>& battery) {
        // Views belong to the main thread, so a record hops there whatever thread the signal fires
        // on. The presenter is locked only after the hop, as it may have gone in between.
        platform::mainQueue().async([weak, battery] {
          if (auto self = weak.lock()) self->handleBatteryInfo(battery);
        });
      });
  failureToastAlphaObserver_ = [weak](double alpha) {
    auto self = weak.lock();
    if (!self || !self->views_.battery) return;
    if (alpha != 0) {
      self->views_.battery->setAlpha(0);
    } else if (self->batteryToastNeedShow_) {
      // No loop arises from this: the battery toast fades directly in fadeToast, without passing
      // through setFailureToastAlpha and this observer again.
      self->fadeToast(self->views_.battery, kToastShownAlpha);
    }
  };
}

// Ends the listening only. batteryToastNeedShow_ and a battery toast already on show keep their
// state.
void StatusSyncPresenter::stopBattery() {
  batteryInfoDisposable_.unsubscribe();
  failureToastAlphaObserver_ = nullptr;
}

void StatusSyncPresenter::handleBatteryInfo(const std::optional<BandBatteryInfo>& battery) {
  if (!battery || !BandLogicBase::bluetoothIsOpened()) return;
  const int64_t level = battery->batteryLevel();
  // A level outside 0 to 100 is no reading.
  if (level < 0 || level > 100 || level > kLowBatteryLevel) return;
  if (battery->batteryStatus() == BandBatteryInfo::kStatusCharging) {
    if (views_.battery) views_.battery->setAlpha(0);
    // Cleared along with the alpha. Otherwise the observer would bring the toast back the next
    // time the failure toast goes.
    batteryToastNeedShow_ = false;
    return;
  }
  if (views_.batteryText) {
    // The table's text is the format: the checked formatter marks a wrong one instead of failing.
    const std::string text = base::stringWithFormat(base::localized("home_lowPower_quickly_charge"), level);
    views_.batteryText->setNumberOfLines(0);
    views_.batteryText->setAttributedText(KVMDStyleHelper::HUDOrToastAttributeTextWithTitleAndSpace(text, kToastSpace));
    if (host_.setNeedsLayout) host_.setNeedsLayout();
  }
  // Set even when the failure toast keeps this one hidden: the flag is what lets the observer show
  // it once the failure alpha returns to 0.
  batteryToastNeedShow_ = true;
  const bool failureShown = views_.failure && views_.failure->alpha() != 0;
  if (failureShown) {
    if (views_.battery) views_.battery->setAlpha(0);
  } else {
    fadeToast(views_.battery, kToastShownAlpha);
  }
}

// --- toasts

void StatusSyncPresenter::showNotBindBandToast() {
  auto toast = views_.notBind;
  if (!toast) return;
  fadeToast(toast, kToastShownAlpha);
  std::weak_ptr<StatusSyncPresenter> weak = weak_from_this();
  // The second counts from the call, so the 0.2 seconds of fading in are part of it.
  platform::mainQueue().after(kNotBindToastSeconds, [weak, toast] {
    if (auto self = weak.lock()) self->fadeToast(toast, 0);
  });
}

void StatusSyncPresenter::buttonDismissToastTapped(const platform::ui::Button& button) {
  const std::shared_ptr<platform::ui::View> toast = button.superview();
  if (toast == views_.battery) {
    // Cleared before the fade, so a battery toast the user closed does not return when a failure
    // toast later goes. Closing the failure toast leaves the flag set and may thus uncover the
    // battery toast.
    batteryToastNeedShow_ = false;
    fadeToast(views_.battery, 0);
  } else if (toast == views_.failure) {
    fadeToast(views_.failure, 0);
  }
}

// --- pull-to-sync

void StatusSyncPresenter::recordUserHasSyncZenTrixData() {
  base::Result<std::optional<KVBandDataModel>> today = KVBandDataModel::modelOfDate(platform::Clock::current().now());
  // A failed read, a day without a model and a day without a band summary all leave the history
  // unchanged. The key is the night's sleepStop as decimal text, so recording the same night twice
  // sets the same entry.
  if (!today.ok() || !today.value() || !today.value()->summaryOfBand) return;
  KVUserInteractionHistory::shareInstance().setBoolForKey(true,
                                                          std::to_string(today.value()->summaryOfBand->sleepStop));
}

void StatusSyncPresenter::startSyncZenTrixData() { BandLogic::shareInstance()->startSyncData(); }

void StatusSyncPresenter::pullEnded(double pull) {
  // Comes before the distance check, so even a pull too short to synchronise puts the failure
  // toast away. A pull of exactly syncOffsetY_ is long enough.
  if (views_.failure && views_.failure->alpha() != 0) setFailureToastAlpha(0, true);
  if (pull < syncOffsetY_) return;
  const auto& ring = pager_->rotationView();
  const bool bound = KVBandInfo::defaultBandInfo()->hasBindedBand();
  if (!bound) {
    // The phone's path goes by the ring's own status instead of isSyncing_, and stops if there is
    // no ring. The band's path below goes on without one.
    if (!ring || ring->rotationStatus() != KVRotationView::kIdle) return;
    auto phone = CoreMotionController::defaultController();
    if (phone->whetherToUseCoreMotion()) {
      if (!phone->workingOn()) phone->startCoreMotion();
      phone->fetchCMDataFromLastSync();
    } else {
      showNotBindBandToast();
    }
    return;
  }
  if (isSyncing_) return;
  ZRStat::logCountEventID("HomePullDownPage");
  if (ring) ring->startRotate();
  pager_->mirrorStepPage();
  // Set now instead of waiting for the first state to arrive, so a second pull in the meantime
  // does not start another synchronisation.
  isSyncing_ = true;
  startSyncZenTrixData();
  recordUserHasSyncZenTrixData();
}

}  // namespace screens::home::detail
