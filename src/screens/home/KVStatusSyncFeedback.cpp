// The home screen's synchronisation feedback: the sync model heard and its
// states handed to the presenter, the presenter's calls, and the firmware
// prompt after a synchronisation.
#include "band/firmware/PeripheralFirmware.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "foundation/KVAppCommonInfo.h"
#include "platform/Console.h"
#include "platform/ui/Window.h"
#include "screens/home/KVStatusViewController.h"
#include "shell/KVLoginManger.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/navigation/OpenScreen.h"

// --- subscriptions

void KVStatusViewController::subScribeFitSignal() {
  // Subscribes to the model's ring and day signals before start(), so that nothing sent from the
  // start on is missed. The screen owns the model and the subscriptions; a strong pointer in a
  // callback would keep the screen alive through its own members.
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
  // Stays 0 until the logout signal sends a value; the firmware prompt is held back while it is 1.
  logoutStatus_ = 0;
  logoutDisposable_ = KVLoginManger::sharedInstance()->logoutProcessSignal().subscribeNext([weak](const int64_t& x) {
    platform::Console::write(base::stringWithFormat("logout x = %ld", static_cast<long>(x)));
    if (auto self = weak.lock()) self->logoutStatus_ = x;
  });
}

// Band and phone states that come before subScribeFitSignal has made the model are dropped.
void KVStatusViewController::handleBandState(int64_t state) {
  if (syncModel_) syncModel_->bandState(state);
}

void KVStatusViewController::handlePhoneState(int64_t state) {
  if (syncModel_) syncModel_->phoneState(state);
}

// --- the presenter's

void KVStatusViewController::showSyncRing(const HomeSyncModel::RingState& state) {
  // This and the calls below only pass on to the presenter, which exists once viewDidLoad has run
  // makeCollaborators; an earlier call does nothing.
  if (presenter_) presenter_->showSyncRing(state);
}

void KVStatusViewController::updateSyncWithProgress(double progress) {
  if (presenter_) presenter_->updateSyncWithProgress(progress);
}

void KVStatusViewController::updateSyncSuccess() {
  if (presenter_) presenter_->updateSyncSuccess();
}

void KVStatusViewController::updateSyncFailWithReason() {
  if (presenter_) presenter_->updateSyncFailWithReason();
}

void KVStatusViewController::showSyncFailWithCoreMotion() {
  if (presenter_) presenter_->showSyncFailWithCoreMotion();
}

void KVStatusViewController::startSyncZenTrixBattery() {
  if (presenter_) presenter_->startSyncZenTrixBattery();
}

void KVStatusViewController::handleBatteryInfo(const std::optional<BandBatteryInfo>& battery) {
  if (presenter_) presenter_->handleBatteryInfo(battery);
}

void KVStatusViewController::setFailureToastAlpha(double alpha, bool animated) {
  if (presenter_) presenter_->setFailureToastAlpha(alpha, animated);
}

void KVStatusViewController::showNotBindBandToast() {
  if (presenter_) presenter_->showNotBindBandToast();
}

void KVStatusViewController::buttonDismissToastTapped(const platform::ui::Button& button) {
  if (presenter_) presenter_->buttonDismissToastTapped(button);
}

// This call and the next go to the presenter's class, not to presenter_, so they work before the
// view is loaded too.
void KVStatusViewController::recordUserHasSyncZenTrixData() { Presenter::recordUserHasSyncZenTrixData(); }

void KVStatusViewController::startSyncZenTrixData() { Presenter::startSyncZenTrixData(); }

void KVStatusViewController::scrollViewDidEndDraggingWillDecelerate(platform::ui::ScrollView& scrollView, bool) {
  // The header's swipe area has this screen as its delegate too, so its drags must be told apart
  // from a pull on the table.
  if (&scrollView != tableView.get() || !presenter_) return;
  // A table pulled down past its top has a negative offset: -80 is handed on as a pull of 80.
  presenter_->pullEnded(-scrollView.contentOffset().y);
}

// --- after a synchronisation

void KVStatusViewController::showFirmwareUpgradeIfNeeded() {
  // An update must be due and the logout status other than 1; otherwise nothing is logged or
  // shown.
  const bool due = PeripheralFirmware::isNeedUpgradeZenTrixFw() && logoutStatus_ != 1;
  if (due) {
    platform::Console::write("Need update ZenTrix fw....");
    bool prompt = !KVAppCommonInfo::defaultAppCommonInfo()->appSignForWithoutUpgradeFW();
    if (prompt) {
      std::optional<BandBatteryInfo> battery = KVBandInfo::defaultBandInfo()->currentBatteryInfo();
      // At or below the limit the prompt comes once and the flag then suppresses it. With a higher
      // level, or when the level is not known, the flag is neither read nor set, so the prompt may
      // come after each synchronisation.
      if (battery && battery->batteryLevel() <= kFirmwarePromptBatteryLevel) {
        prompt = !isAlreayTipFwUpgradeAtLowPower_;
        isAlreayTipFwUpgradeAtLowPower_ = true;
      }
    }
    // A synchronisation can end while another screen is in front; the prompt is presented only
    // while this view is in a window.
    if (prompt && isViewLoaded() && view()->window()) {
      if (auto made = ui::makeScreen(kFirmwareUpdateClass, "KVStatusViewController")) presentViewController(made, true);
    }
  }
}
