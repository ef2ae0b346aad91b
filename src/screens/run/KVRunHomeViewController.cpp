/*
 * Drives the screen from which a run is started: it asks for location access, shows how good the
 * signal is and opens the running, history and settings screens. The first appearance starts the
 * location check; the authorization answer, signal changes and the end of the spinner then all
 * lead to showLook, which sets the labels, icon and start control together. The status label's
 * text doubles as state, since later decisions compare it with the localized strings. Leaving the
 * screen or entering the background stops location updates.
 */
#include "screens/run/KVRunHomeViewController.h"

#include <any>

#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/VisualEffectView.h"
#include "screens/run/KVRunHomeTransitionAnimation.h"
#include "screens/run/KVRunningViewController.h"
#include "screens/run/detail/IconTitleButton.h"
#include "screens/run/detail/RunLook.h"
#include "social/ZRStat.h"
#include "sport/KVSportDataMigration.h"
#include "sport/KVSportUnitsTool.h"
#include "ui/navigation/ScreenNames.h"
#include "ui/navigation/OpenScreen.h"

using platform::location::AuthorizationStatus;
using platform::ui::Color;
using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using screens::run::detail::rgb;
using screens::run::detail::runText;
using Attribute = platform::ui::LayoutConstraint::Attribute;

namespace {

constexpr double kStartSide = 143;
constexpr double kCloseSide = 72;
constexpr double kRowHeight = 44;

// The texts of the location permission alert come from this table of their own; the rest of the
// screen uses runText.
std::string rhText(const std::string& key) { return base::localized(key, "RHLocalizable"); }

// The identifier is more than an accessibility aid: viewDidLoad finds the view again by it, so
// both places must use the same constant.
std::shared_ptr<platform::ui::Label> label(const Rect& frame, double size, const Color& color, const char* identifier) {
  auto made = platform::ui::Label::create(frame);
  made->setFont(platform::ui::Font::systemFontOfSize(size));
  made->setTextColor(color);
  made->setTextAlignment(platform::ui::TextAlignment::center);
  made->setAccessibilityIdentifier(identifier);
  return made;
}

std::shared_ptr<screens::run::detail::IconTitleButton> rowButton(const Rect& frame, const char* imageName,
                                                                 const char* identifier) {
  auto button = screens::run::detail::IconTitleButton::create(frame);
  button->setImage(screens::run::detail::image(imageName), platform::ui::ControlState::normal);
  button->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(15));
  button->setTitleColor(Color::fromWhite(0, 0.72), platform::ui::ControlState::normal);
  button->setTitleColor(rgb(248, 94, 50), platform::ui::ControlState::highlighted);
  button->setAccessibilityIdentifier(identifier);
  return button;
}

}  // namespace

// Builds the bare view tree without actions or texts; viewDidLoad adds those once it has looked
// the views up by identifier.
std::shared_ptr<platform::ui::View> KVRunHomeViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  const double h = screen.size.height;
  auto root = platform::ui::View::create(screen);
  auto gpsImage = platform::ui::ImageView::create(Rect::make(w / 2 - 12, h * 0.16, 24, 24));
  gpsImage->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  gpsImage->setAccessibilityIdentifier(kGpsImageId);
  root->addSubview(gpsImage);
  root->addSubview(label(Rect::make(24, h * 0.16 + 30, w - 48, 22), 16, Color::fromWhite(0, 0.8), kStatusId));
  auto warning = label(Rect::make(24, h * 0.16 + 56, w - 48, 40), 13, rgb(224, 28, 45), kWarningId);
  warning->setNumberOfLines(2);
  root->addSubview(warning);
  // Centred on the screen: at a width of 320 the left edge is 160 - 71.5 = 88.5.
  auto start =
      KVRunButtonIndicator::create(Rect::make(w / 2 - kStartSide / 2, h / 2 - kStartSide / 2, kStartSide, kStartSide));
  start->setAccessibilityIdentifier(kStartId);
  root->addSubview(start);
  // The row sits 24 points above the close button. On a 568 point high screen its top is 568 - 72
  // - 24 - 44 = 428.
  const double row = h - kCloseSide - 24 - kRowHeight;
  auto history = rowButton(Rect::make(0, row, w / 2, kRowHeight), "run_home_history_icon", kHistoryId);
  root->addSubview(history);
  // Zero keeps history in the left half beside settings. When settings is hidden,
  // viewDidLayoutSubviews changes this constant to centre the button, which is why the constraint
  // needs an identifier.
  auto leading =
      LayoutConstraint::make(history, Attribute::left, LayoutConstraint::Relation::equal, root, Attribute::left, 1, 0);
  leading->identifier = kHistoryLeadingId;
  root->addConstraint(leading);
  // One point wide and 20 high: the row's 44 less 12 at the top and 12 at the bottom.
  auto divider = platform::ui::View::create(Rect::make(w / 2 - 0.5, row + 12, 1, kRowHeight - 24));
  divider->setBackgroundColor(Color::fromWhite(0, 0.12));
  divider->setAccessibilityIdentifier(kDividerId);
  root->addSubview(divider);
  root->addSubview(rowButton(Rect::make(w / 2, row, w / 2, kRowHeight), "run_home_setting_icon", kSettingsId));
  auto close = platform::ui::Button::create(Rect::make(w / 2 - kCloseSide / 2, h - kCloseSide, kCloseSide, kCloseSide));
  close->setImage(screens::run::detail::image("run_home_close_icon"), platform::ui::ControlState::normal);
  close->imageView()->setContentMode(platform::ui::ContentsGravity::center);
  close->setAccessibilityIdentifier(kCloseId);
  root->addSubview(close);
  // In the layout's form the superview is the second item: a positive
  // offset is the constraint's constant, the button's bottom minus it.
  auto bottom = LayoutConstraint::make(close, Attribute::bottom, LayoutConstraint::Relation::equal, root,
                                       Attribute::bottom, 1, 0);
  bottom->identifier = kCloseBottomId;
  root->addConstraint(bottom);
  return root;
}

// The observers are registered under this address, so they have to go before the memory can be
// reused by another object.
KVRunHomeViewController::~KVRunHomeViewController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

KVSportLocationManager& KVRunHomeViewController::locationManager() {
  // Created at first use. Code that only wants to stop updates tests locationManager_ instead, so
  // that it does not create a manager just to stop it.
  if (!locationManager_) {
    locationManager_ = std::make_unique<KVSportLocationManager>();
    locationManager_->setDelegate(selfAs<KVRunHomeViewController>());
  }
  return *locationManager_;
}

void KVRunHomeViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  // Every outlet is locked and tested before use, so a view missing from the layout loses its own
  // behaviour without stopping the rest of the setup.
  centerLineView = outlet<platform::ui::View>(root, kDividerId);
  gpsUnableLbl = outlet<platform::ui::Label>(root, kWarningId);
  gpsStatusLbl = outlet<platform::ui::Label>(root, kStatusId);
  gpsImgView = outlet<platform::ui::ImageView>(root, kGpsImageId);
  historyBtn = outlet<platform::ui::Button>(root, kHistoryId);
  runSettingBtn = outlet<platform::ui::Button>(root, kSettingsId);
  closeBtn = outlet<platform::ui::Button>(root, kCloseId);
  runStartBtn = outlet<KVRunButtonIndicator>(root, kStartId);
  historyBtnXLeadingLC = platform::ui::constraintOutlet(*root, kHistoryLeadingId);
  closeButtonBottomConstraint = platform::ui::constraintOutlet(*root, kCloseBottomId);

  const bool chinese = KVAPPLanguage::isSimplifiedChinese();
  // Outside Simplified Chinese the settings button and the divider are hidden for good:
  // commitAppearAnimation brings settings back only for that language, and nothing here shows the
  // divider again.
  if (!chinese) {
    if (auto settings = runSettingBtn.lock()) settings->setHidden(true);
    if (auto divider = centerLineView.lock()) divider->setHidden(true);
  }
  root->setBackgroundColor(Color::white().withAlpha(0.64));
  blurView_ = platform::ui::VisualEffectView::create(
      platform::ui::BlurEffect::effectWithStyle(platform::ui::BlurEffectStyle::extraLight),
      platform::ui::Screen::main().bounds());
  // Index 0 puts the blur behind the controls that buildLayout has already added.
  root->insertSubviewAtIndex(blurView_, 0);
  // The warning's wording is set once; showLook afterwards only hides or shows it.
  if (auto warning = gpsUnableLbl.lock()) warning->setText(runText("run_home_lbl_gpsWarning"));
  if (auto history = historyBtn.lock()) {
    history->setTitle(runText("run_home_btn_history"), platform::ui::ControlState::normal);
    history->setTitle(runText("run_home_btn_history"), platform::ui::ControlState::highlighted);
  }
  if (auto settings = runSettingBtn.lock()) {
    settings->setTitle(runText("run_home_btn_setting"), platform::ui::ControlState::normal);
  }
  // The closures below are stored by the buttons, the notification centre and the main queue. A
  // strong capture in a button would form a cycle with the view this controller owns.
  auto weak = weakSelfAs<KVRunHomeViewController>();
  if (auto start = runStartBtn.lock()) {
    start->setUpViewsWithImage(screens::run::detail::image("run_start_loading"));
    start->delegate = selfAs<KVRunHomeViewController>();
  }
  for (const auto& button : {historyBtn.lock(), runSettingBtn.lock()}) {
    if (button) setButtonInsetsWithButtonOffset(*button, kButtonSpacing);
  }
  if (auto button = historyBtn.lock()) {
    button->addAction([weak] {
      if (auto self = weak.lock()) self->onGoHistoryBtn();
    });
  }
  if (auto button = runSettingBtn.lock()) {
    button->addAction([weak] {
      if (auto self = weak.lock()) self->onGoSettingsBtn();
    });
  }
  if (auto button = closeBtn.lock()) {
    button->addAction([weak] {
      if (auto self = weak.lock()) self->onBackBtn();
    });
  }

  auto& center = base::NotificationCenter::defaultCenter();
  center.addObserver(this, platform::ui::kApplicationDidEnterBackgroundNotification, [weak](const base::Notification&) {
    if (auto self = weak.lock()) self->handleEnteredBackground();
  });
  center.addObserver(this, platform::ui::kApplicationWillResignActiveNotification, [weak](const base::Notification&) {
    if (auto self = weak.lock()) self->willResignActive();
  });
  // The new frame travels inside the notification, so the handler need not ask the application for
  // it.
  center.addObserver(this, platform::ui::kApplicationWillChangeStatusBarFrameNotification,
                     [weak](const base::Notification& notification) {
                       if (auto self = weak.lock()) self->applicationWillChangeStatusBarFrameNotification(notification);
                     });

  // Hidden in all languages until the delayed entrance, so the fades do not begin with controls
  // that were already visible.
  if (auto settings = runSettingBtn.lock()) settings->setHidden(true);
  if (auto history = historyBtn.lock()) history->setHidden(true);
  if (auto start = runStartBtn.lock()) start->label->setHidden(true);
  platform::mainQueue().after(kAppearDelay, [weak] {
    if (auto self = weak.lock()) self->commitAppearAnimation();
  });
}

// Runs once, after the delay. By then the location check may have been answered, so the label's
// visibility depends on the start control's present state.
void KVRunHomeViewController::commitAppearAnimation() {
  auto history = historyBtn.lock();
  auto start = runStartBtn.lock();
  if (history) history->setHidden(false);
  // The label shows only while the spinner runs or before the check answered.
  if (start && (start->isInAnimating() || start->button->isHidden())) start->label->setHidden(false);
  if (KVAPPLanguage::isSimplifiedChinese()) {
    if (auto settings = runSettingBtn.lock()) {
      // Unhidden before the fade is added, since a hidden view would show nothing of it.
      settings->setHidden(false);
      KVRunHomeTransitionAnimation::fadeInAnimationWithViewDuration(*settings, kFadeDuration);
    }
  }
  if (history) KVRunHomeTransitionAnimation::fadeInAnimationWithViewDuration(*history, kFadeDuration);
  if (start) KVRunHomeTransitionAnimation::fadeInAndMoveUpWithViewDuration(*start->label, kFadeDuration);
}

void KVRunHomeViewController::setButtonInsetsWithButtonOffset(platform::ui::Button& button, double offset) {
  // Only the icon-and-title button has a spacing to set; a plain button fails the cast and is left
  // as it was.
  if (auto* sideBySide = dynamic_cast<screens::run::detail::IconTitleButton*>(&button)) sideBySide->setSpacing(offset);
}

void KVRunHomeViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // Read at every appearance, so a unit changed on another screen is in force when the user
  // returns.
  const bool miles = KVUserInfo::defaultUserInfo()->getUserDistanceUnit() == KVDistanceUnit::mile;
  KVSportUnitsTool::setupUnitType(miles ? KVSportUnitsTool::kUnitMile : 0);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(true);
    // The gesture belongs to the navigation controller and not to this screen, so onBackBtn has to
    // turn it on again.
    navigation->interactivePopGestureRecognizer()->setEnabled(false);
  }
  // Coming back from a pushed screen refreshes the unit and bars above but does not start a second
  // location check.
  if (appeared_) return;
  appeared_ = true;
  locationCheck();
}

void KVRunHomeViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  (void)KVSportDataMigration::sharedInstance()->migrationDataProgressCompleteHandle([](int64_t, int64_t) {}, [] {});
}

void KVRunHomeViewController::viewDidDisappear(bool animated) {
  KVBaseViewController::viewDidDisappear(animated);
  if (locationManager_) locationManager_->stopUpdatingLocation();
  auto start = runStartBtn.lock();
  // A spinner still running here would leave the text at locating with updates already stopped, so
  // it is ended and the look settles on weak.
  if (start && start->isInAnimating()) {
    start->stop();
    runButtonStopAnimating();
  }
}

void KVRunHomeViewController::viewDidLayoutSubviews() {
  KVBaseViewController::viewDidLayoutSubviews();
  if (!KVAPPLanguage::isSimplifiedChinese()) {
    // With settings gone, history is half the screen wide, so a quarter on the left centres it: at
    // 320 it spans 80 to 240.
    const double quarter = platform::ui::Screen::main().bounds().size.width / 4;
    auto leading = historyBtnXLeadingLC.lock();
    // Setting a constant asks for another layout pass, which calls this method again; writing only
    // a changed value ends that loop.
    if (leading && leading->constant() != quarter) leading->setConstant(quarter);
  }
  applyStatusBarHeight(platform::ui::Application::sharedApplication().statusBarFrame().size.height);
}

void KVRunHomeViewController::applyStatusBarHeight(double height) {
  auto bottom = closeButtonBottomConstraint.lock();
  if (!bottom) return;
  // The shift applies to the exact in-call height and no other. The constant is negative because
  // the close button is the constraint's first item, so a negative value raises it.
  const double offset = height == kInCallBarHeight ? kInCallShift : 0;
  if (bottom->constant() != -offset) bottom->setConstant(-offset);
}

void KVRunHomeViewController::applicationWillChangeStatusBarFrameNotification(const base::Notification& notification) {
  // The pointer form of any_cast gives null for an object of another type, so such a notification
  // is ignored instead of throwing.
  if (const auto* frame = std::any_cast<Rect>(&notification.object())) applyStatusBarHeight(frame->size.height);
}

void KVRunHomeViewController::locationCheck() {
  // Tested first: with location services switched off for the device, an authorization for this
  // app would bring no positions.
  if (!KVSportLocationManager::locationServicesEnabled()) return showLook(Look::unavailable);
  auto weak = weakSelfAs<KVRunHomeViewController>();
  locationManager().requireAuthorization([weak](AuthorizationStatus status) {
    if (auto self = weak.lock()) self->authorizationAnswered(status);
  });
}

void KVRunHomeViewController::authorizationAnswered(AuthorizationStatus status) {
  switch (status) {
    case AuthorizationStatus::NotDetermined:
      // The user has not answered yet, so the look stays as it is and no updates are started.
      return;
    case AuthorizationStatus::AuthorizedAlways:
    case AuthorizationStatus::AuthorizedWhenInUse:
      // The spinner must run before updates start, because kvLocationManagerDidChangeSignal
      // ignores signals below strong only while it is running.
      showLook(Look::locating);
      locationManager().startUpdatingLocation();
      return;
    case AuthorizationStatus::Restricted:
    case AuthorizationStatus::Denied:
      break;
  }
  // Restricted, denied, and statuses the platform does not define.
  showLook(Look::unavailable);
}

void KVRunHomeViewController::stopControl() {
  auto start = runStartBtn.lock();
  // A hidden button counts as well, since the control can be waiting for its first look without
  // spinning. In the finished state stop is not called again.
  if (start && (start->isInAnimating() || start->button->isHidden())) start->stop();
}

void KVRunHomeViewController::showLook(Look look) {
  auto warning = gpsUnableLbl.lock();
  auto status = gpsStatusLbl.lock();
  auto icon = gpsImgView.lock();
  // Not every look sets every view: unavailable leaves the status text as it was, and locating
  // leaves the icon.
  switch (look) {
    case Look::unavailable:
      stopControl();
      if (warning) warning->setHidden(false);
      if (icon) icon->setImage(screens::run::detail::image("run_start_gps_icon_dis"));
      break;
    case Look::locating:
      if (auto start = runStartBtn.lock()) start->start();
      if (warning) warning->setHidden(true);
      if (status) status->setText(runText("run_home_lbl_locating"));
      break;
    case Look::strong:
      stopControl();
      if (warning) warning->setHidden(true);
      if (status) status->setText(runText("run_home_lbl_strong"));
      if (icon) icon->setImage(screens::run::detail::image("run_start_gps_icon"));
      break;
    case Look::weak:
      stopControl();
      if (warning) warning->setHidden(false);
      if (status) status->setText(runText("run_home_lbl_weak"));
      if (icon) icon->setImage(screens::run::detail::image("run_start_gps_icon_dis"));
      break;
  }
}

void KVRunHomeViewController::kvLocationManagerDidChangeSignal(KVSportLocationManager&, KVSportGPSSignal signal) {
  // Strong is accepted even during the spinner and ends it early.
  if (signal == KVSportGPSSignalStrong) return showLook(Look::strong);
  // Values above strong are ignored, so the test relies on the order of the enum's values.
  if (signal > KVSportGPSSignalStrong) return;
  auto start = runStartBtn.lock();
  // A poor reading early in the search is not final: the spinner goes on until a strong signal
  // comes or it stops, when runButtonStopAnimating turns to weak.
  if (start && start->isInAnimating()) return;
  showLook(Look::weak);
}

void KVRunHomeViewController::runButtonStopAnimating() {
  auto status = gpsStatusLbl.lock();
  // The text tells whether the search ended without a result. After a strong signal it no longer
  // matches and the look stays; a second call finds the weak text and does nothing.
  if (status && status->text() == runText("run_home_lbl_locating")) showLook(Look::weak);
}

bool KVRunHomeViewController::authorizationIsOk() {
  if (!KVSportLocationManager::locationServicesEnabled()) return false;
  switch (KVSportLocationManager::authorizationStatus()) {
    // An open question counts as allowed, so only a refusal, a restriction or disabled services
    // lead to the alert.
    case AuthorizationStatus::NotDetermined:
    case AuthorizationStatus::AuthorizedAlways:
    case AuthorizationStatus::AuthorizedWhenInUse:
      return true;
    default:
      return false;
  }
}

void KVRunHomeViewController::goRunBtnClicked() {
  if (authorizationIsOk()) {
    auto status = gpsStatusLbl.lock();
    // Counts runs started on a weak signal; the start itself goes ahead either way.
    if (status && status->text() == runText("run_home_lbl_weak")) ZRStat::logCalculateEventIDNumber("RunStartRun", 1);
    if (auto navigation = navigationController()) {
      navigation->pushViewController(std::make_shared<KVRunningViewController>(), false);
    }
    return;
  }
  // Reached only when access is missing. The alert is kept in a field, and its answer comes back
  // through alertViewClickedButtonAtIndex.
  alert_ = platform::ui::AlertView::create(
      rhText("RHLocationServicesPermissionTitle"), rhText("RHLocationServicesPermissionMessage"),
      selfAs<KVRunHomeViewController>(), rhText("RHCancelLocationServices"), {rhText("RHOpenLocationServices")});
  alert_->show();
}

void KVRunHomeViewController::alertViewClickedButtonAtIndex(platform::ui::AlertView& alertView, long buttonIndex) {
  alertView.dismissWithClickedButtonIndexAnimated(buttonIndex, true);
  // Index 0 is the cancel button, so 1 is the single other button, which opens the settings.
  if (buttonIndex == 1) platform::ui::Application::sharedApplication().openURL(kOpenSettingsURLString);
  // Both answers are logged, with the index as the value: 0 for cancel, 1 for opening the
  // settings.
  ZRStat::logCalculateEventIDNumber("RunTurnOnGPSRequest", static_cast<double>(buttonIndex));
}

void KVRunHomeViewController::onGoHistoryBtn() {
  ZRStat::logCountEventID("RunHistory");
  // The screen is made from its name and the result may be null, so it is tested together with the
  // navigation controller before the push.
  auto screen = ui::makeScreen(ui::screen::KVRunHistoryViewController, "KVRunHomeViewController");
  auto navigation = navigationController();
  if (screen && navigation) navigation->pushViewController(screen, true);
}

void KVRunHomeViewController::onGoSettingsBtn() {
  ZRStat::logCountEventID("RunSetting");
  auto screen = ui::makeScreen(ui::screen::KVRunSettingsViewController, "KVRunHomeViewController");
  auto navigation = navigationController();
  if (screen && navigation) navigation->pushViewController(screen, true);
}

void KVRunHomeViewController::onBackBtn() {
  backToMainView();
  if (auto navigation = navigationController()) navigation->interactivePopGestureRecognizer()->setEnabled(true);
}

void KVRunHomeViewController::backToMainView() {
  // The delegate hears of the dismissal before it begins, while this screen is still presented.
  if (auto told = delegate_.lock()) told->runHomeVCDismissed();
  auto navigation = navigationController();
  std::shared_ptr<platform::ui::ViewController> presented = navigation;
  // Inside a navigation controller, that controller is the one presented; without one it is this
  // screen. Its presenter is asked to dismiss, and when there is none nothing happens.
  if (!presented) presented = selfAs<platform::ui::ViewController>();
  if (auto presenting = presented->presentingViewController()) presenting->dismissViewControllerAnimated(true);
}

void KVRunHomeViewController::handleEnteredBackground() {
  // Tests the field and does not call locationManager(), which would create a manager on the way
  // to the background.
  if (locationManager_) locationManager_->stopUpdatingLocation();
}

void KVRunHomeViewController::willResignActive() {
  auto start = runStartBtn.lock();
  // An interrupted search counts as weak: showLook stops the spinner and shows the warning, while
  // a look already settled is left alone.
  if (start && start->isInAnimating()) showLook(Look::weak);
}
