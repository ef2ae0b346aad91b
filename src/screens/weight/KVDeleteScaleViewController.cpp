/*
 * Removes the bound scale after asking the user, and leaves the screen once the scale reports that
 * it is unbound. A tap on the button raises the confirmation; its answer checks Bluetooth and the
 * connection, then unbind() subscribes to the scale's state signal and sends the request. The
 * states that come back lead to a message, to a warning that offers another try, or to the way
 * back. Both alerts answer to the same delegate method and are told apart by their tags.
 */
#include "screens/weight/KVDeleteScaleViewController.h"

#include <string_view>

#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "ble/core/BLEHospital.h"
#include "platform/Dispatch.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "scalecontrol/ScaleLogic.h"
#include "scalecontrol/ScaleLogicDelegate.h"
#include "screens/weight/KVScaleViewController.h"
#include "screens/weight/detail/TitleBar.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;
using screens::weight::detail::kTitleBarHeight;

namespace {

// Picture, tip and button are placed by these measures and the screen's bounds, so the layout is
// fixed when it is built.
constexpr double kPictureSide = 120;
constexpr double kButtonHeight = 50;
constexpr double kSideMargin = 30;

void setStatusBar(platform::ui::StatusBarStyle style) {
  platform::ui::Application::sharedApplication().setStatusBarStyle(style, false);
}

}  // namespace

std::shared_ptr<platform::ui::View> KVDeleteScaleViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width, h = screen.size.height;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  root->addSubview(KVNavigationBarView::titleBar(root->bounds().size.width, base::localized("scale_delete_title"),
                                                 {.back = kBackId, .title = kTitleId},
                                                 screens::weight::detail::kTitleBarLook)
                       .bar);
  // Centred across the width: on a screen 320 wide the left edge is at 160 - 60 = 100.
  auto picture = platform::ui::ImageView::create(
      Rect::make(w / 2 - kPictureSide / 2, kTitleBarHeight + 48, kPictureSide, kPictureSide));
  picture->setImage(platform::graphics::ImageCatalog::shared().named(KVScaleViewController::kScaleImage,
                                                                     platform::ui::Screen::main().scale()));
  root->addSubview(picture);
  // Starts 24 under the picture, whose top offset of 48 is repeated here; the two have to change
  // together.
  auto tip = platform::ui::Label::create(
      Rect::make(kSideMargin, kTitleBarHeight + 48 + kPictureSide + 24, w - 2 * kSideMargin, 120));
  tip->setAccessibilityIdentifier(kTipId);
  tip->setNumberOfLines(0);
  tip->setTextAlignment(platform::ui::TextAlignment::center);
  tip->setFont(KVAppFonts::systemFontOfSize(15));
  tip->setTextColor(KVAppColor::kvLightGrayTextColor());
  tip->setText(base::localized("scale_delete_tip"));
  root->addSubview(tip);
  // Placed from the bottom edge, 40 above it, while the parts before are placed from the title bar
  // down.
  auto remove = screens::weight::detail::makeRemoveScaleButton(Rect::make(0, h - kButtonHeight - 40, w, kButtonHeight),
                                                               kDeleteId);
  root->addSubview(remove);
  return root;
}

void KVDeleteScaleViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  auto weak = weakSelfAs<KVDeleteScaleViewController>();
  // The identifiers tie this to buildLayout. A layout without the button simply gets no action.
  if (auto remove = platform::ui::outlet<platform::ui::Button>(view(), kDeleteId)) {
    remove->addAction([weak] {
      if (auto self = weak.lock()) self->deleteScaleButtonAction();
    });
  }
  // The layout's back button leaves one screen back, as back() does without a my-devices page.
  if (auto backButton = platform::ui::outlet<platform::ui::Button>(view(), kBackId)) {
    backButton->addAction([weak] {
      if (auto self = weak.lock()) self->pop();
    });
  }
}

// The connection is started as soon as the screen comes up, so the scale may already be connected
// when the user confirms.
void KVDeleteScaleViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
  setStatusBar(platform::ui::StatusBarStyle::darkContent);
  (void)ScaleLogic::defaultControl()->startConnect();
}

void KVDeleteScaleViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  setStatusBar(platform::ui::StatusBarStyle::lightContent);
  // A state that arrives after the screen has gone must not raise a warning or pop again. Coming
  // back does not subscribe anew; the next unbind() does.
  unBindDisposable_.unsubscribe();
}

void KVDeleteScaleViewController::deleteScaleButtonAction() {
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      base::localized("scale_delete_alert_title"), "", selfAs<KVDeleteScaleViewController>(),
      base::localized("public_cancel"), {base::localized("scale_delete")});
  // The tag is how alertViewClickedButtonAtIndex knows this question from a warning.
  alert->setTag(kConfirmAlertTag);
  unbindAlertView_ = alert;
  alert->show();
}

void KVDeleteScaleViewController::showWarning(const char* message) {
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      "", message, selfAs<KVDeleteScaleViewController>(), base::localized("public_cancel"), {kContinueText});
  alert->setTag(kWarningAlertTag);
  alert->show();
}

// Handles the answers to both alerts. Confirming leads to unbind() when the scale is connected and
// to a warning when it is not; continuing from a warning calls unbind() in either case.
void KVDeleteScaleViewController::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  const bool other = buttonIndex == alertView.firstOtherButtonIndex();
  if (alertView.tag() == kConfirmAlertTag) {
    if (!other) return;
    // Checked before the indicator is shown, so nothing is left spinning when the user is only
    // asked to turn Bluetooth on.
    if (!BLEHospital::defaultInstance()->blueToothHasOpened()) {
      ScaleLogic::defaultControl()->showBluetoothOpenAlertView();
      return;
    }
    // Stays up while a warning is open, since continuing goes on with the same removal; cancelling
    // the warning is what dismisses it.
    ZRProgressHUD::showHUDWithStatus(kDeletingText);
    if (!KVScaleWeightLogic::shareLogic()->isConnectedScale()) {
      // The indicator takes its window on the next turn of the main queue;
      // the warning follows it there, so it stands above and can be answered.
      auto weak = weakSelfAs<KVDeleteScaleViewController>();
      platform::mainQueue().async([weak] {
        if (auto self = weak.lock()) self->showWarning(kNotConnectedWarning);
      });
      return;
    }
    unbind();
  } else if (alertView.tag() == kWarningAlertTag) {
    if (other) {
      unbind();
    } else {
      ZRProgressHUD::dismiss();
    }
  }
}

void KVDeleteScaleViewController::unbind() {
  // Subscribes before the request goes out, so a state sent while unbindScale() is still running
  // is not missed.
  subscribeUnbindSignal();
  ScaleLogic::defaultControl()->unbindScale();
}

void KVDeleteScaleViewController::subscribeUnbindSignal() {
  // A second try from a warning comes here again; without dropping the earlier subscription, each
  // state would be handled twice.
  unBindDisposable_.unsubscribe();
  auto weak = weakSelfAs<KVDeleteScaleViewController>();
  unBindDisposable_ = ScaleLogic::defaultControl()->scaleStateSignal().subscribeNext([weak](int64_t state) {
    // Carries the state by value and the screen weakly, because it may run on a later turn of the
    // main queue, when the signal's call is over and the screen may be gone.
    auto handle = [weak, state] {
      if (auto self = weak.lock()) self->unbindWithSignal(state);
    };
    // The handler shows alerts and moves between screens, which belongs on the main thread. A
    // state that already arrives there is handled at once, others are queued.
    if (platform::isMainThread()) {
      handle();
    } else {
      platform::mainQueue().async(handle);
    }
  });
}

void KVDeleteScaleViewController::unbindWithSignal(int64_t state) {
  // The two warnings let the user try again, a failed unbind only shows its error, and an unbound
  // scale shows success and leaves the screen. Other states are passed over, since the signal also
  // carries ones that do not settle the removal.
  switch (state) {
    case ScaleStateNotConnected:
    case ScaleStateDisconnected:
      showWarning(kNotConnectedWarning);
      break;
    case ScaleStateSyncFailed:
      showWarning(kSyncFailedWarning);
      break;
    case ScaleStateUnbindFailed:
      ZRProgressHUD::showErrorWithStatus(kDeleteFailedText);
      break;
    case ScaleStateUnbound:
      ZRProgressHUD::showSucessWithStatus(kDeletedText);
      back();
      break;
    default:
      break;
  }
}

// Searches the stack from the bottom and returns the first my-devices page, or null when there is
// none or the screen is in no navigation.
std::shared_ptr<platform::ui::ViewController> KVDeleteScaleViewController::navigationControllersContainsMyDevicesVC()
    const {
  auto navigation = navigationController();
  if (!navigation) return nullptr;
  for (const auto& controller : navigation->viewControllers()) {
    // Another area's screen: known by its class name alone.
    if (std::string_view(controller->className()) == kMyDevicesClassName) return controller;
  }
  return nullptr;
}

void KVDeleteScaleViewController::back() {
  auto navigation = navigationController();
  if (!navigation) return;
  if (auto devices = navigationControllersContainsMyDevicesVC()) {
    // Posted before the pop, so a my-devices page that listens can refresh before it is shown
    // again.
    base::NotificationCenter::defaultCenter().postNotificationName(kRefreshDevicesNotification);
    navigation->popToViewController(devices, true);
    return;
  }
  navigation->popViewControllerAnimated(true);
}

// Goes back exactly one screen and posts nothing, since leaving by the back button has removed no
// scale.
void KVDeleteScaleViewController::pop() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
