/*
 * Drives the release of the band as a small state machine held in unbindStatus_: idle,
 * synchronising, unbinding. A tap on the button checks its preconditions and starts a
 * synchronisation. Band states then arrive through a subscription in handleBandState, which ends
 * the synchronisation with an alert and returns to idle. The answer to that alert starts the
 * unbind, and later states report its outcome. The kept alert pointers tell the answers apart,
 * while the start date, the synchronisation time and linkBand_ are collected along the way for the
 * success event.
 */
#include "screens/devices/KVDevicesUnbindViewController.h"

#include <string>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandLogic.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "ble/core/BLEHospital.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVMDStyleHelper.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

// The layout applies this twice on each side, so the text and the button are inset by 32.
constexpr double kMargin = 16;
constexpr double kButtonHeight = 44;
constexpr const char* kIconImage = "band_notbind_img";

bool networkReachable() { return platform::Reachability::sharedManager().isReachable(); }

const char* flag(bool value) { return value ? "1" : "0"; }

}  // namespace

// The icon, button and tip get no frames here. viewDidLayoutSubviews places them, and viewDidLoad
// sets the tip's text.
std::shared_ptr<platform::ui::View> KVDevicesUnbindViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  root->addSubview(KVNavigationBarView::titleBar(
                       platform::ui::Screen::main().bounds().size.width, base::localized("zentrix_remove_zentrix"),
                       {.bar = kNavigationContainerId, .back = kBackId, .title = kTitleId}, looks::kTitleBarLook)
                       .bar);
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(kIconId);
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  icon->setImage(looks::imageNamed(kIconImage));
  root->addSubview(icon);
  auto unbind = looks::tintButton(kUnbindId, 17);
  unbind->setTitle(base::localized("band_unBind_disCon"), platform::ui::ControlState::normal);
  root->addSubview(unbind);
  auto tip = platform::ui::Label::create();
  tip->setAccessibilityIdentifier(kBottomTipId);
  tip->setNumberOfLines(0);
  tip->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(tip);
  return root;
}

void KVDevicesUnbindViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  navigationContainer = outlet<platform::ui::View>(root, kNavigationContainerId);
  labelNavigationTitle = outlet<platform::ui::Label>(root, kTitleId);
  buttonBack = outlet<platform::ui::Button>(root, kBackId);
  imageViewIcon = outlet<platform::ui::ImageView>(root, kIconId);
  labelBottomTip = outlet<platform::ui::Label>(root, kBottomTipId);
  buttonUnbind = outlet<platform::ui::Button>(root, kUnbindId);
  auto weak = weakSelfAs<KVDevicesUnbindViewController>();
  looks::onTap(buttonBack, weak, &KVDevicesUnbindViewController::buttonBackTapped);
  looks::onTap(buttonUnbind, weak, &KVDevicesUnbindViewController::buttonUnbindTapped);
  if (labelBottomTip) {
    labelBottomTip->setAttributedText(platform::graphics::AttributedString(
        base::localized("band_disConnect_stop_work"), KVMDStyleHelper::multiLineStyleAttributes()));
  }
  // Replaces the unscaled default of 24 before the layout reads it.
  labelBottomTipBottomConstraint = looks::scaled(24);
}

// Works from the bottom up: the tip, the button 24 above it, then the icon centred in what is left
// under the title bar. With a view height of 667, a bottom distance of 24 and a tip 40 high, the
// tip starts at 667 - 24 - 40 = 603 and the button at 603 - 24 - 44 = 535.
void KVDevicesUnbindViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  if (navigationContainer) KVNavigationBarView::layoutTitleBar(*navigationContainer, width);
  const double textWidth = width - 2 * 2 * kMargin;
  double tipTop = height - labelBottomTipBottomConstraint;
  // Without the label tipTop stays at the bottom distance, and the button moves down into the free
  // space.
  if (labelBottomTip) {
    const double h = labelBottomTip->sizeThatFits({textWidth, 0}).height;
    tipTop -= h;
    labelBottomTip->setFrame(Rect::make(2 * kMargin, tipTop, textWidth, h));
  }
  const double buttonTop = tipTop - 24 - kButtonHeight;
  if (buttonUnbind) buttonUnbind->setFrame(Rect::make(2 * kMargin, buttonTop, textWidth, kButtonHeight));
  if (imageViewIcon) {
    const double side = looks::scaled(150);
    // Half of the space left over goes above the icon, measured from the lower edge of the title
    // bar.
    const double top = looks::kNavigationBarHeight + (buttonTop - looks::kNavigationBarHeight - side) / 2;
    imageViewIcon->setFrame(Rect::make((width - side) / 2, top, side, side));
  }
}

void KVDevicesUnbindViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  looks::defaultStatusBar();
  ui::hidePlatformBar(*this, animated);
  // Dropping the old subscription first keeps a single one even if the screen appears twice in a
  // row, so a state isn't handled twice. The callback holds the screen weakly and does nothing
  // once it is gone.
  unBindDisposable_.unsubscribe();
  auto weak = weakSelfAs<KVDevicesUnbindViewController>();
  unBindDisposable_ = BandLogic::shareInstance()->bandStateSignal().subscribeNext([weak](const int64_t& state) {
    if (auto self = weak.lock()) self->handleBandState(state);
  });
}

// From here on band states no longer reach this screen. The dismiss also clears a progress or
// success message still showing when the screen is popped.
void KVDevicesUnbindViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  ZRProgressHUD::dismiss();
  unBindDisposable_.unsubscribe();
}

void KVDevicesUnbindViewController::buttonBackTapped() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

double KVDevicesUnbindViewController::secondsSinceStart() const {
  return unbindStartDate_ ? platform::Clock::current().now().timeIntervalSinceDate(*unbindStartDate_) : 0;
}

// A null otherKey gives an alert with the cancel button alone. Callers that need to recognise the
// answer must keep the returned pointer, because alertViewClickedButtonAtIndex compares addresses.
std::shared_ptr<KVAlertView> KVDevicesUnbindViewController::showAlert(const char* messageKey, const char* cancelKey,
                                                                      const char* otherKey) {
  std::vector<std::string> others;
  if (otherKey) others.push_back(base::localized(otherKey));
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      "", base::localized(messageKey), weakSelfAs<KVDevicesUnbindViewController>(), base::localized(cancelKey), others);
  alert->show();
  return alert;
}

// Used both by the button and by a failure reported during the synchronisation. Each caller sets
// connectFailFromButton_ right afterwards, which is how the answer can be told apart later.
void KVDevicesUnbindViewController::showConnectFailAlert() {
  connectFailAlertView_ = showAlert("band_unBind_lostData", "public_cancel", "band_unBind_goOnDisCon");
}

// The checks run in order: network, Bluetooth, then the link to the band. Each one logs its result
// before acting on it, and a failing one returns before a synchronisation is started.
void KVDevicesUnbindViewController::buttonUnbindTapped() {
  const bool network = networkReachable();
  // The two events' names are the other way round from what they carry.
  ZRStat::logCountEventIDAttributes("UnbundBandBLEStatus", {{"NetStatus", base::stringWithFormat("%d", int(network))}});
  if (!network) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  const bool bluetooth = BLEHospital::defaultInstance()->blueToothHasOpened();
  ZRStat::logCountEventIDAttributes("UnbundBandNetStatus",
                                    {{"BLEStatus", base::stringWithFormat("%d", int(bluetooth))}});
  if (!bluetooth) {
    BandLogicBase::showBluetoothOpenAlertView();
    return;
  }
  auto logic = BandLogic::shareInstance();
  const bool connected = logic->isConnectedBand();
  ZRStat::logCountEventIDAttributes("UnbundBandLinkStatus", {{"LinkStatus", flag(connected)}});
  if (!connected) {
    showConnectFailAlert();
    // No start date was taken for this attempt. The flag makes the alert handler take one if the
    // user goes ahead.
    connectFailFromButton_ = true;
    unbindStatus_ = kIdle;
    return;
  }
  ZRProgressHUD::showHUDWithStatus(base::localized("band_unBind_loadingData"));
  logic->startSyncData();
  unbindStatus_ = kSynchronising;
  ZRStat::logCountEventID("UnbundBand");
  // The clock covers the whole attempt, including the time the user spends on the confirmation
  // alert.
  unbindStartDate_ = platform::Clock::current().now();
}

// Acts only while an attempt is running. Which states count depends on the phase: connection and
// synchronisation results are ignored while unbinding, and unbind results don't finish an attempt
// that is still synchronising. Cases that end a phase set the status to idle and break, so they
// reach the time stamp at the end, while ignored states return early and leave it alone.
void KVDevicesUnbindViewController::handleBandState(int64_t state) {
  platform::Console::write(base::stringWithFormat("unbind vc, received sigal = %@", static_cast<long>(state)));
  if (unbindStatus_ == kIdle) {
    platform::Console::write("not in unbind status");
    return;
  }
  switch (state) {
    case kBandStateConnectFailed:
      if (unbindStatus_ == kUnbinding) return;
      ZRProgressHUD::dismiss();
      showConnectFailAlert();
      connectFailFromButton_ = false;
      unbindStatus_ = kIdle;
      break;
    case kBandStateSyncFailed:
      if (unbindStatus_ == kUnbinding) return;
      ZRProgressHUD::dismiss();
      syncFailAlertView_ = showAlert("band_unBind_dataUnSyn", "public_cancel", "band_unBind_goOnDisCon");
      unbindStatus_ = kIdle;
      break;
    case kBandStateSyncSucceeded:
      if (unbindStatus_ == kUnbinding) return;
      ZRProgressHUD::dismiss();
      unbindAlertView_ = showAlert("band_unBind_isDisCon", "public_cancel", "band_unBind_disCon");
      // Idle while the alert is open, so further band states are ignored until the user answers.
      unbindStatus_ = kIdle;
      break;
    case kBandStateUnbindFailed:
      // Counted before the phase check, so a failure reported while synchronising is logged too,
      // though it changes nothing else.
      ZRStat::logCountEventID("UnbundBandFailOnServer");
      if (unbindStatus_ == kSynchronising) return;
      ZRProgressHUD::dismiss();
      if (networkReachable()) {
        // This alert's pointer isn't kept, so its answer matches none of the stored alerts and
        // can't start another unbind.
        showAlert("band_unBind_disConError", "public_Iknow", nullptr);
      } else {
        ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
      }
      unbindStatus_ = kIdle;
      break;
    case kBandStateUnbound: {
      ZRProgressHUD::dismiss();
      if (unbindStatus_ == kSynchronising) return;
      // Must be logged before the assignment after the switch overwrites timeOnSync_. If the
      // synchronisation ended after 12 s and the unbind after 20 s, the event carries Time 20 and
      // TimeOnSync 12.
      ZRStat::logCountEventIDAttributes("UnbundBandSuccess",
                                        {{"LinkBand", base::stringWithFormat("%ld", static_cast<long>(linkBand_))},
                                         {"Time", base::stringWithFormat("%f", secondsSinceStart())},
                                         {"TimeOnSync", base::stringWithFormat("%f", timeOnSync_)}});
      ZRProgressHUD::showSucessWithStatus(base::localized("band_unBind_disConSuccess"));
      auto weak = weakSelfAs<KVDevicesUnbindViewController>();
      // The delay leaves the success message readable before the pop. The user may go back in the
      // meantime, so the screen is held weakly and checked again.
      platform::mainQueue().after(kPopDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
      });
      unbindStatus_ = kIdle;
      break;
    }
    default:
      return;
  }
  // After a synchronisation result this is the time the synchronisation took, which the success
  // event reports later.
  timeOnSync_ = secondsSinceStart();
}

// Identifies the alert by address, records in linkBand_ how the attempt got here, and starts the
// unbind if the user goes on. linkBand_ is set on cancel as well, but only the success event sends
// it.
void KVDevicesUnbindViewController::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  const bool goOn = buttonIndex != alertView.cancelButtonIndex();
  // Both conditions are needed: a connection failure during the synchronisation uses the same
  // pointer, but that attempt already has a valid start date, which must be kept.
  const bool fromButton = &alertView == connectFailAlertView_.get() && connectFailFromButton_;
  if (&alertView == connectFailAlertView_.get()) {
    ZRStat::logCountEventIDAttributes("UnbundBandFailOnConnect", {{"ContinueUnbundBand", flag(goOn)}});
    linkBand_ = kLinkConnectFailed;
  } else if (&alertView == syncFailAlertView_.get()) {
    ZRStat::logCountEventIDAttributes("UnbundBandFailOnSync", {{"ContinueUnbundBand", flag(goOn)}});
    linkBand_ = kLinkSyncFailed;
  } else {
    linkBand_ = kLinkConfirmed;
  }
  if (!goOn) return;
  // Only the three stored alerts may lead to an unbind, so the notice about a failed unbind stops
  // here whichever button closes it.
  const bool leadsToUnbind = &alertView == unbindAlertView_.get() || &alertView == connectFailAlertView_.get() ||
                             &alertView == syncFailAlertView_.get();
  if (!leadsToUnbind) return;
  // The network may have gone while the alert was open, so it is checked again. On failure the
  // status stays idle and the user can tap the button anew.
  if (!networkReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  if (fromButton) {
    // Nothing was synchronised for this attempt: its times start now.
    unbindStartDate_ = platform::Clock::current().now();
    // Clears the value left by an earlier attempt, which would otherwise be reported as this one's
    // synchronisation time.
    timeOnSync_ = 0;
  }
  BandLogic::shareInstance()->startUnbindWithSync(false);
  // From now on handleBandState ignores late connection and synchronisation results and waits for
  // the unbind to succeed or fail.
  unbindStatus_ = kUnbinding;
  ZRProgressHUD::showHUDWithStatus(base::localized("band_unBind_disConnecting"));
}
