/*
 * Runs the search for a scale and its binding as a flow steered by isSearching_, errorType_ and
 * peripheralModal_. startBind checks Bluetooth, then the network, and then starts the shared
 * ScaleLogic, which answers through the scaleBind methods. A stable reading leads to an alert,
 * whose answer either binds the stored peripheral or starts the search again. Failures are stored
 * in errorType_ before showBindError is called, which ends a running search and picks what to
 * show. viewWillDisappear undoes the subscriptions and detaches this screen from ScaleLogic.
 */
#include "screens/weight/KVSearchScaleViewController.h"

#include <nlohmann/json.hpp>

#include "ble/core/BLEHospital.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "cloud/network/ReachabilityBlocks.h"
#include "discovery/KVHelpViewController.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "scale/KVBMIAndWeightCalculate.h"
#include "scale/KVWeightUnitHelper.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/ScaleLogic.h"
#include "screens/weight/KVFamilyProfileInputs.h"
#include "ui/hud/RoundedWaitingView.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/navigation/OpenScreen.h"

using platform::ui::Rect;

namespace {

constexpr double kWaitingSide = 220;
constexpr double kSideMargin = 30;
// These are Core Bluetooth's manager states, as carried in the notification. They are a different
// set of numbers from errorType_, where 4 means Bluetooth off and 5 means a network failure.
constexpr int64_t kCentralPoweredOff = 4;
constexpr int64_t kCentralPoweredOn = 5;

// Any status other than these two counts as offline, so startBind then takes its network failure
// path.
bool networkReachable() {
  const int status = platform::Reachability::sharedManager().networkReachabilityStatus();
  return status == platform::Reachability::kStatusReachableViaWWAN ||
         status == platform::Reachability::kStatusReachableViaWiFi;
}

std::shared_ptr<platform::ui::Label> centredLabel(const char* id, const Rect& frame) {
  auto label = platform::ui::Label::create(frame);
  label->setAccessibilityIdentifier(id);
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setNumberOfLines(0);
  return label;
}

}  // namespace

KVSearchScaleViewController::~KVSearchScaleViewController() {
  // The observer is registered under this raw pointer, so the entry must not outlive the object,
  // even if viewWillDisappear never ran.
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<platform::ui::View> KVSearchScaleViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width, h = screen.size.height;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  auto title = centredLabel(kTitleId, Rect::make(kSideMargin, 72, w - 2 * kSideMargin, 48));
  title->setFont(KVAppFonts::boldSystemFontOfSize(20));
  title->setText(base::localized("scale_search_title"));
  root->addSubview(title);
  // The side may differ from 220 after the device adjustment, so the positions below are derived
  // from it. At 220 the square spans 150 to 370 and the bottom label starts at 402.
  const double side = KVDeviceHelper::deviceFloatWithFloat(kWaitingSide);
  auto container = platform::ui::View::create(Rect::make(w / 2 - side / 2, 150, side, side));
  container->setAccessibilityIdentifier(kContainerId);
  auto waiting = RoundedWaitingView::create(Rect::make(0, 0, side, side));
  waiting->setAccessibilityIdentifier(kWaitingId);
  container->addSubview(waiting);
  // Half the side less half the label's own height of 60 centres it vertically: with a side of 220
  // it spans 80 to 140 inside the container.
  auto result = centredLabel(kResultId, Rect::make(0, side / 2 - 30, side, 60));
  container->addSubview(result);
  root->addSubview(container);
  auto bottom = centredLabel(kBottomId, Rect::make(kSideMargin, 150 + side + 32, w - 2 * kSideMargin, 64));
  bottom->setFont(KVAppFonts::systemFontOfSize(15));
  bottom->setText(base::localized("scale_search_tip"));
  root->addSubview(bottom);
  auto skip = platform::ui::Button::create(Rect::make(w / 2 - 80, h - 72, 160, 44));
  skip->setAccessibilityIdentifier(kSkipId);
  skip->setTitle(base::localized("scale_search_cancel"), platform::ui::ControlState::normal);
  skip->setTitleColor(KVAppColor::kvLightGrayTextColor(), platform::ui::ControlState::normal);
  skip->titleLabel()->setFont(KVAppFonts::systemFontOfSize(15));
  skip->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(skip);
  return root;
}

void KVSearchScaleViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  // The outlets are kept as weak pointers because the view tree owns the views. The getters lock
  // them and can return null, so callers test the result each time.
  titleLabel_ = platform::ui::outlet<platform::ui::Label>(root, kTitleId);
  bottomLabel_ = platform::ui::outlet<platform::ui::Label>(root, kBottomId);
  resultLabel_ = platform::ui::outlet<platform::ui::Label>(root, kResultId);
  containerView_ = platform::ui::outlet<platform::ui::View>(root, kContainerId);
  circularProgressView_ = platform::ui::outlet<RoundedWaitingView>(root, kWaitingId);
  auto weak = weakSelfAs<KVSearchScaleViewController>();
  if (auto skip = platform::ui::outlet<platform::ui::Button>(root, kSkipId)) {
    skip->addAction([weak] {
      if (auto self = weak.lock()) self->skipBindScale();
    });
  }
  // This must come before the Bluetooth check below. setErrorScreenType does nothing while the
  // error screen is missing, so a failure found at once would not be shown.
  initBindErrorViewController();
  // A result of 2 is the one that starts a search. 1 reports a device that is too old, and any
  // other value is treated as having no Bluetooth LE.
  switch (KVDeviceHelper::deviceBLECheck()) {
    case 2:
      startBind();
      break;
    case 1:
      setErrorScreenType(KVBindErrorTypeDeviceTooOld);
      break;
    default:
      setErrorScreenType(KVBindErrorTypeNoBluetoothLE);
      break;
  }
  if (auto label = titleLabel()) label->setTextColor(KVAppColor::kvDarkTextColor());
  if (auto label = bottomLabel()) label->setTextColor(KVAppColor::kvDarkTextColor());
  if (auto label = resultLabel()) {
    label->setTextColor(KVAppColor::kvFatScaleResultPurpleColor());
    label->setFont(KVAppFonts::avenirNextCondensedMediumOfSize(17));
  }
}

void KVSearchScaleViewController::initBindErrorViewController() {
  auto made = ui::makeScreen(KVBindErrorEmbedding::kClassName, "scale search");
  bindErrorViewController_ = std::dynamic_pointer_cast<KVBindErrorEmbedding>(made);
  // The cast gives null both when nothing was made and when the screen lacks the expected
  // interface. The search still works then, but setErrorScreenType has no effect.
  if (!bindErrorViewController_) {
    KVERR("scale search: no bind error screen is registered");
    return;
  }
  // This controller holds the error screen strongly, so the delegate is passed as a weak reference
  // to avoid an ownership cycle.
  bindErrorViewController_->setDelegate(weakSelfAs<KVSearchScaleViewController>());
  bindErrorViewController_->setIsScaleError(true);
  bindErrorViewController_->addToViewInViewController(view(), selfAs<KVSearchScaleViewController>());
  // The error screen has to lie above the title, the waiting circle and the skip button to cover
  // them.
  view()->bringSubviewToFront(made->view());
}

void KVSearchScaleViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  auto weak = weakSelfAs<KVSearchScaleViewController>();
  base::NotificationCenter::defaultCenter().addObserver(
      this, kBLEBluetoothTurnedNotification, [weak](const base::Notification& notification) {
        const auto& info = notification.userInfo();
        // A payload that is not an object is mapped to end(), so the one test below rejects it
        // together with a missing key and a non-integer state.
        const auto state = info.is_object() ? info.find(kCBCMState) : info.end();
        if (state == info.end() || !state->is_number_integer()) return;
        const int64_t value = state->get<int64_t>();
        // The handler moves to the main queue before touching the screen. It carries the plain
        // number and a weak pointer, so a screen that has gone by then is skipped.
        platform::mainQueue().async([weak, value] {
          if (auto self = weak.lock()) self->didReceiveBLEBluetoothTurnedNotification(value);
        });
      });
  subscribeLowBatterySignal();
}

void KVSearchScaleViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  base::NotificationCenter::defaultCenter().removeObserver(this);
  // This also runs when another screen, such as help, is pushed on top. viewWillAppear registers
  // the Bluetooth and battery observers again, while the network observer returns with the next
  // startBind that gets past its Bluetooth check.
  stopBind();
  networkHandlers_.unsubscribe();
  lowBatteryDisposable_.unsubscribe();
}

void KVSearchScaleViewController::setErrorScreenType(int64_t type) {
  if (bindErrorViewController_) bindErrorViewController_->setType(type);
}

void KVSearchScaleViewController::showWeight(float kilograms) {
  if (auto label = resultLabel()) {
    // The weight is converted to the verified display value first and then formatted with one
    // decimal. The label carries the number without a unit.
    label->setText(base::stringWithFormat("%.1f", KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(kilograms)));
  }
}

// Searching

void KVSearchScaleViewController::startBind() {
  // Bluetooth is tested first. Recording kErrorBluetoothOff is what lets the later power-on
  // notification restart the search.
  if (!BLEHospital::defaultInstance()->blueToothHasOpened()) {
    errorType_ = kErrorBluetoothOff;
    showBindError();
    return;
  }
  // The observer is installed before the network test on purpose: when the phone is offline, the
  // return below leaves it in place, and it restarts the search once the network is back.
  configureReachabilityStatusChangeBlock();
  if (!networkReachable()) {
    errorType_ = kErrorNetwork;
    showBindError();
    return;
  }
  isSearching_ = true;
  if (auto label = resultLabel()) label->setText("0.0");
  if (auto waiting = circularProgressView()) waiting->addRotationAnimation();
  // Forgetting the chosen scale reopens the flow. While it is set, live readings are not shown and
  // further stable readings are ignored.
  peripheralModal_.reset();
  auto scale = ScaleLogic::defaultControl();
  // The delegate is set before the search starts so that no early callback is missed.
  scale->setBindDelegate(weakSelfAs<KVSearchScaleViewController>());
  scale->startSearchNearestScale();
}

void KVSearchScaleViewController::stopBind() {
  if (auto waiting = circularProgressView()) waiting->removeAllAnimations();
  isSearching_ = false;
  auto scale = ScaleLogic::defaultControl();
  // ScaleLogic is a shared instance, so the delegate is cleared to keep later results from
  // reaching a screen that has stopped. peripheralModal_ keeps its value until the next startBind.
  scale->setBindDelegate({});
  scale->stopScan();
  ZRProgressHUD::dismiss();
}

void KVSearchScaleViewController::researchBind() {
  // The old error is hidden first, because startBind may fail again at once and put up a new one,
  // which must stay visible.
  setErrorScreenType(KVBindErrorTypeNone);
  startBind();
}

void KVSearchScaleViewController::configureReachabilityStatusChangeBlock() {
  auto weak = weakSelfAs<KVSearchScaleViewController>();
  networkHandlers_ = observeReachabilityStatusReachableBlockNotReachableBlock(
      platform::Reachability::sharedManager(),
      [weak] {
        auto self = weak.lock();
        // The return of the network restarts just a search that failed for lack of it. Other
        // failures, such as no scale found, stay on screen.
        if (!self || self->errorType_ != kErrorNetwork) return;
        self->setErrorScreenType(KVBindErrorTypeNone);
        self->startBind();
      },
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Losing the network interrupts at any stage: showBindError stops a running search before
        // it shows the failure.
        self->errorType_ = kErrorNetwork;
        self->showBindError();
      });
}

void KVSearchScaleViewController::didReceiveBLEBluetoothTurnedNotification(int64_t state) {
  // Power-off is reported whether or not a search is running.
  if (state == kCentralPoweredOff) {
    errorType_ = kErrorBluetoothOff;
    showBindError();
  } else if (state == kCentralPoweredOn && !isSearching_ && errorType_ == kErrorBluetoothOff) {
    // The restart needs both conditions: no search may be running, and the last failure must have
    // been Bluetooth off. Otherwise turning Bluetooth on would wipe out an unrelated error.
    setErrorScreenType(KVBindErrorTypeNone);
    startBind();
  }
}

void KVSearchScaleViewController::subscribeLowBatterySignal() {
  auto weak = weakSelfAs<KVSearchScaleViewController>();
  lowBatteryDisposable_ =
      ScaleLogic::defaultControl()->lowBatterySignal().subscribeNext([weak](const std::string& flag) {
        // Flags other than "1" are ignored. The alert is raised on the main queue, and the weak
        // pointer is tested there so that none appears after this screen is gone. The alert has no
        // delegate, so its button does not reach alertViewClickedButtonAtIndex.
        if (flag != "1") return;
        platform::mainQueue().async([weak] {
          if (!weak.lock()) return;
          KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles("", kLowBatteryText, {},
                                                                                      kLowBatteryButton)
              ->show();
        });
      });
}

// Readings and the bind

void KVSearchScaleViewController::scaleBindSendScaleData(const ScaleDataModel& model) {
  // Once a scale is chosen, the label stays on the weight the user is asked to confirm.
  if (!peripheralModal_) showWeight(model.kgWeight);
}

void KVSearchScaleViewController::scaleBindReadyWithModel(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                                                          const ScaleDataModel& model) {
  // The first accepted reading wins. Later ones are dropped until startBind clears the choice, so
  // a second confirmation cannot appear over the first.
  if (peripheralModal_) return;
  if (auto waiting = circularProgressView()) waiting->removeAllAnimations();
  auto self = selfAs<KVSearchScaleViewController>();
  // This path returns before peripheralModal_ is set, so no scale is chosen. The 150 kg constant
  // just supplies the limit quoted in the message; the decision itself comes with the model.
  if (model.isOverWeight) {
    auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        "",
        base::stringWithFormat(base::localized("scale_search_result_out_range"),
                               KVBMIAndWeightCalculate::getWeightStringWithKGWeightPointReserved(
                                   static_cast<float>(kOutOfRangeKilograms), 0),
                               model.unitString()),
        self, base::localized("scale_search_try_again"), {base::localized("scale_search_confirm")});
    alert->setTag(kOutOfRangeAlertTag);
    alert->show();
    return;
  }
  // The peripheral is stored before the alert is shown because the answer arrives later and
  // bindScale takes it from here.
  peripheralModal_ = peripheral;
  dataModel_ = model;
  showWeight(model.kgWeight);
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      base::localized("scale_search_discovered"),
      base::stringWithFormat(base::localized("scale_search_result"),
                             KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(model.kgWeight)),
      self, base::localized("scale_search_try_again"), {base::localized("scale_search_confirm")});
  // The tag tells the shared click handler which of the two questions was answered.
  alert->setTag(kFoundAlertTag);
  alert->show();
}

void KVSearchScaleViewController::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  // A button other than the first additional one, the cancel button included, counts as trying
  // again.
  const bool confirm = buttonIndex == alertView.firstOtherButtonIndex();
  if (alertView.tag() == kFoundAlertTag) {
    if (!confirm) {
      startBind();
      return;
    }
    ZRProgressHUD::showHUDWithStatus(base::localized("band_connecting"));
    if (auto waiting = circularProgressView()) waiting->addRotationAnimation();
    // isSearching_ is still true here, as stopBind has not run. If binding fails, showBindError
    // therefore stops the scan and removes the connecting message. The outcome arrives in
    // scaleBindResult.
    ScaleLogic::defaultControl()->bindScale(peripheralModal_);
  } else if (alertView.tag() == kOutOfRangeAlertTag) {
    if (confirm) {
      // Confirming an out-of-range weight has nothing to bind, so it ends the search and stays on
      // this screen.
      stopBind();
    } else {
      startBind();
    }
  }
}

void KVSearchScaleViewController::scaleBindResult(int64_t result) {
  if (result == ScaleBindResultBound) {
    // stopBind dismisses the progress message, so it has to run before the success message is
    // shown.
    stopBind();
    ZRProgressHUD::showSucessWithStatus(base::localized("bind_successful"));
    goNextViewController();
  } else if (result >= kErrorConnect && result <= kErrorNetwork) {
    // Results 1 to 5 have the same numbers as the kError constants, so they are stored unchanged.
    // Any other result is ignored.
    errorType_ = result;
    showBindError();
  }
}

std::optional<int64_t> KVSearchScaleViewController::errorScreenTypeFor(int64_t errorType, bool reachable) {
  switch (errorType) {
    case kErrorConnect:
    case kErrorNoStableReading:
      return KVBindErrorTypeNearbyError;
    case kErrorNoScale:
      return KVBindErrorTypeNotFound;
    case kErrorBluetoothOff:
      return KVBindErrorTypeBluetoothOff;
    case kErrorNetwork:
      // A network failure while the phone is online gives no screen type, and showBindError shows
      // an alert instead. For example, error 5 gives the network screen when offline and nullopt
      // when online.
      if (!reachable) return KVBindErrorTypeNetwork;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void KVSearchScaleViewController::showBindError() {
  // startBind can fail before a search begins. Then there is nothing to stop, and the shared
  // ScaleLogic is left alone.
  if (isSearching_) stopBind();
  // Reachability is read at the moment of display, not when the failure occurred, so the choice
  // between screen and alert follows the current state.
  const bool reachable = networkReachable();
  if (std::optional<int64_t> type = errorScreenTypeFor(errorType_, reachable)) {
    setErrorScreenType(*type);
  } else if (errorType_ == kErrorNetwork) {
    KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        "", base::localized("band_search_netError"), {}, base::localized("public_Iknow", "PublicLocalizable"))
        ->show();
  }
}

// Leaving

bool KVSearchScaleViewController::isNeedFinishMemberInfo() {
  auto profile = KVUserInfo::defaultUserInfo();
  const int64_t career = profile->getUserCareer();
  // These two values end the check before the member lookup. With a career of 2, say, the result
  // is true exactly when no record has the user's id.
  if (career == -1 || career == 0) return false;
  return !KVFamilyMemberHandler::familyMemberWithMemberId(profile->getUserId()).has_value();
}

void KVSearchScaleViewController::goNextViewController() {
  auto navigation = navigationController();
  // The record is inserted only if it is needed, then read back so that the editor opens on the
  // stored member. If the insert, the lookup, the editor or the navigation controller is lacking,
  // control falls through to the home page.
  if (isNeedFinishMemberInfo() && KVFamilyMemberHandler::insertFamilyMemberForUserSelf()) {
    std::optional<KVFamilyMember> owner =
        KVFamilyMemberHandler::familyMemberWithMemberId(KVUserInfo::defaultUserInfo()->getUserId());
    auto editor =
        owner ? KVFamilyProfileInputs::initWithMemberInfo(owner, KVFamilyProfileInputs::kViewTypeEdit, 0) : nullptr;
    if (navigation && editor) {
      navigation->pushViewController(editor, true);
      return;
    }
  }
  KVTabbarViewController::newTabbarViewController()->showhomePageViewController();
}

void KVSearchScaleViewController::skipBindScale() {
  // A new registration moves on to the home page, while otherwise the user returns to the screen
  // that opened this one.
  if (isNewRegister) {
    KVTabbarViewController::newTabbarViewController()->showhomePageViewController();
    return;
  }
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVSearchScaleViewController::bindErrorViewControllerDidTapButtonSkipBind(KVBindErrorEmbedding&,
                                                                              platform::ui::Button*) {
  skipBindScale();
}

void KVSearchScaleViewController::bindErrorViewControllerResearchWithSender(KVBindErrorEmbedding&,
                                                                            platform::ui::Button*) {
  researchBind();
}

void KVSearchScaleViewController::bindErrorViewControllerOpenBluetoothWithSender(KVBindErrorEmbedding&,
                                                                                 platform::ui::Button*) {
  // The error screen stays up here. It is the power-on notification that hides it and starts the
  // search again.
  ScaleLogic::defaultControl()->showBluetoothOpenAlertView();
}

void KVSearchScaleViewController::bindErrorViewControllerDidTapButtonGetHelp(KVBindErrorEmbedding&,
                                                                             platform::ui::Button*) {
  auto help = std::make_shared<KVHelpViewController>();
  // The type is set before the push so that it is in place when the help screen loads its view.
  help->setViewType(kScaleHelpViewType);
  if (auto navigation = navigationController()) navigation->pushViewController(help, true);
}
