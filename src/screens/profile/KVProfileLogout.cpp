// The Me page's log-out procedure: the network check, the upload of what
// still waits for the cloud, the confirmation and the log-out proper, with
// its progress on the login manager's stream.
#include <nlohmann/json.hpp>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "screens/profile/KVProfileViewController.h"
#include "screens/profile/detail/KVUSForm.h"
#include "shell/KVLoginManger.h"
#include "shell/KVSyncDataHandle.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

constexpr int64_t kLogoutStarted = 1;
constexpr int64_t kLogoutEnded = 2;
constexpr int64_t kLoggedOut = 3;

// Work already on the main thread runs before this returns, so a value published there reaches the
// stream ahead of the caller's next statement. From another thread it is only queued.
void onMain(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    platform::mainQueue().async(std::move(work));
  }
}

void publish(int64_t value) {
  onMain([value] { KVLoginManger::sharedInstance()->logoutProcessSignal().sendNext(value); });
}

}  // namespace

// Sends the start value, then leaves by one of three ways: no network ends the run here, nothing
// to upload goes straight to the confirmation, and otherwise the confirmation waits for the upload
// to succeed. Each early exit has to publish the end value, or the stream would stay at started.
void KVProfileViewController::startLogout() {
  publish(kLogoutStarted);
  if (!screens::profile::detail::networkReachable()) {
    ZRStat::logCountEventIDAttributes("LogoutNetStatus", {{"NetStatus", "0"}});
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    publish(kLogoutEnded);
    return;
  }
  ZRStat::logCountEventIDAttributes("LogoutNetStatus", {{"NetStatus", "1"}});
  // The start of the time reported with LogoutSuccess. It is taken before the upload and the
  // confirmation, so the reported time includes both.
  currentDate_ = platform::Clock::current().now();
  if (!syncDataHandle_->shouldSyncDataToServer()) {
    showLogoutConfirmation();
    return;
  }
  ZRProgressHUD::showHUDWithStatus(base::localized("public_saving"));
  setAllowLeftSwipe(false);
  // The strong reference keeps the page until the upload answers, so the swipe locked above is
  // released again and the run goes on or ends.
  auto self = selfAs<KVProfileViewController>();
  syncDataComplateBlock([self](bool success, const std::optional<base::Error>&) {
    ZRProgressHUD::dismiss();
    self->setAllowLeftSwipe(true);
    if (success) {
      self->showLogoutConfirmation();
      return;
    }
    // This alert gets an empty delegate, so its button never reaches
    // alertViewClickedButtonAtIndex. The end value is therefore published here, not on the tap.
    ZRStat::logCountEventIDAttributes("LogoutFail", {{"Reason", "2"}});
    KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        base::localized("profile_uploadError"), "", {}, base::localized("public_confirm"))
        ->show();
    publish(kLogoutEnded);
  });
}

// Runs the two uploads one after the other. The result of the optional data is ignored; only the
// required data decides what the completion receives. The first callback holds the handle so that
// it can start the second upload.
void KVProfileViewController::syncDataComplateBlock(
    std::function<void(bool success, const std::optional<base::Error>& error)> completion) {
  auto handle = syncDataHandle_;
  (void)handle->syncOptionDataToServer([handle, completion](bool, const std::optional<base::Error>&) {
    (void)handle->syncRequiredDataToServer(completion);
  });
}

void KVProfileViewController::showLogoutConfirmation() {
  KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      base::localized("profile_quit"), "", selfAs<KVProfileViewController>(), base::localized("public_cancel"),
      {base::localized("public_confirm")})
      ->show();
}

// Index 0 is the cancel button and 1 the confirm button of the alert from showLogoutConfirmation;
// another index does nothing.
void KVProfileViewController::alertViewClickedButtonAtIndex(KVAlertView&, long buttonIndex) {
  if (buttonIndex == 0) {
    publish(kLogoutEnded);
  } else if (buttonIndex == 1) {
    ZRStat::logCountEventID("LogoutStart");
    logout();
  }
}

void KVProfileViewController::logout() {
  ZRStat::logCountEventID("MeLogOff");
  ZRProgressHUD::showHUDWithStatus(base::localized("public_quiting"));
  // Read before the call: the login manager clears the band store as it signs out.
  const bool linkBand = KVBandInfo::defaultBandInfo()->hasBindedBand();
  // Held weakly, unlike during the upload: if the page goes away, the statistics, the progress
  // display and the stream value still follow, and only the page's own state is skipped.
  auto weak = weakSelfAs<KVProfileViewController>();
  KVLoginManger::sharedInstance()->logoutForceCompleteBlock(
      true, [weak, linkBand](uint64_t state, const std::optional<base::Error>&) {
        // Dropped because startLogout has already published the start.
        if (state == KVLogoutStateStarted) return;
        onMain([weak, linkBand, state] {
          auto self = weak.lock();
          if (state == KVLogoutStateSignedOut) {
            // Stays 0 when the page is gone or no start time is set. The reset makes one start
            // time count for one log-out.
            double elapsed = 0;
            if (self && self->currentDate_) {
              elapsed = platform::Clock::current().now().timeIntervalSinceDate(*self->currentDate_);
              self->currentDate_.reset();
            }
            ZRStat::logCountEventIDAttributes(
                "LogoutSuccess", {{"LinkBand", linkBand ? "1" : "0"}, {"Time", base::stringWithFormat("%f", elapsed)}});
            ZRProgressHUD::dismiss();
            if (self) self->setAllowLeftSwipe(true);
            publish(kLoggedOut);
          } else if (state == KVLogoutStateFailed) {
            ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
            if (self) self->setAllowLeftSwipe(true);
            publish(kLogoutEnded);
          }
        });
      });
}
