/*
 * Assembles the three-tab main screen, dresses its bar and routes taps to the home, run and
 * discovery screens. build() makes the tab stacks, viewDidLoad adds the artwork, run button,
 * caption and red dot, and viewDidLayoutSubviews places them, so it needs viewDidLoad to have run.
 * The run screen is not a tab: it is presented modally, with this object as its delegate and
 * source of animators. Services and the single instance share one State. The red dot is raised by
 * a version check or a notification and cleared by a tap on discovery.
 */
#include "ui/navigation/KVTabbarViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "foundation/KVAppCommon.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/navigation/ScreenNames.h"
#include "ui/navigation/OpenScreen.h"

using platform::ui::AnimatedTransitioning;
using platform::ui::Button;
using platform::ui::ControlState;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::NavigationController;
using platform::ui::Rect;
using platform::ui::TabBarItem;
using platform::ui::View;
using platform::ui::ViewController;

namespace {

constexpr double kBackgroundHeight = 70;
constexpr double kRoundButtonSide = 32;
constexpr double kRedDotSide = 10;
constexpr double kPresentDuration = 0.35;
constexpr double kDismissDuration = 0.3;

struct State {
  KVTabbarServices services;
  std::shared_ptr<KVTabbarViewController> instance;
};

// The hook overwrites the whole State, dropping services and instance together, whereas
// resetForTesting() keeps the services.
State& state() {
  static auto* s = base::withResetHook(new State, [] { state() = State{}; });
  return *s;
}

// Looks the name up at the main screen's scale. An image that is not found comes back as null
// before the rendering mode is applied, because the re-rendered copy is made from the found one.
std::shared_ptr<const platform::graphics::Image> image(
    const std::string& name,
    platform::graphics::Image::RenderingMode mode = platform::graphics::Image::RenderingMode::automatic) {
  auto found = platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
  if (!found || mode == platform::graphics::Image::RenderingMode::automatic) return found;
  return std::make_shared<const platform::graphics::Image>(found->withRenderingMode(mode));
}

constexpr const char* kWho = "KVTabbarViewController (a plain controller stands in)";

// A failed storyboard still yields a usable tab root. With the plain controller the cast in
// homeScreen() gives null, and the methods that use it skip their work.
std::shared_ptr<ViewController> madeOrPlain(base::Result<std::shared_ptr<ViewController>> made) {
  if (made.ok()) return made.value();
  platform::Console::write("KVTabbarViewController: " + made.error().message + "; a plain controller stands in");
  return ViewController::create();
}

// Here null is the sign of failure; unlike madeOrPlain, this writes nothing to the console itself.
std::shared_ptr<ViewController> orPlain(std::shared_ptr<ViewController> made) {
  return made ? made : ViewController::create();
}

// A tab root in the application's navigation controller, bar hidden.
std::shared_ptr<NavigationController> tabStack(const std::shared_ptr<ViewController>& root) {
  // The subclass matters: this tab bar controller passes rotation questions to the selected tab,
  // and KVNavigationController passes them on to its top screen.
  auto navigation = NavigationController::withRootViewController<KVNavigationController>(root);
  navigation->setNavigationBarHidden(true);
  return navigation;
}

void styleItem(TabBarItem& item) {
  item.setTitleTextAttributes({KVAppColor::kvTabbarFontColor(), std::nullopt}, ControlState::normal);
  item.setTitleTextAttributes({KVAppColor::kvTabbarSelectedColor(), std::nullopt}, ControlState::selected);
}

void logEvent(const std::string& id) {
  if (const auto& log = state().services.logCountEventID) log(id);
}

}  // namespace

// Replaces the whole set, so a function left out of the new one becomes absent. Most are looked up
// at each use, but makeDiscoveryRedDotView is read once, in viewDidLoad, and has to be set before
// the view loads.
void KVTabbarViewController::setServices(KVTabbarServices services) { state().services = std::move(services); }

// The instance is stored before build() runs, so a call back into here while the screens are being
// made gets the same object instead of starting a second build.
std::shared_ptr<KVTabbarViewController> KVTabbarViewController::newTabbarViewController() {
  auto& s = state();
  if (!s.instance) {
    s.instance = std::make_shared<KVTabbarViewController>();
    s.instance->build();
  }
  return s.instance;
}

// Drops only this reference: an instance still held elsewhere lives on.
void KVTabbarViewController::resetForTesting() { state().instance.reset(); }

// The observer is registered under the raw this pointer, so it has to go before that address is
// freed.
KVTabbarViewController::~KVTabbarViewController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

// The order of the tabs is relied on elsewhere: index 0 is home, 1 the placeholder under the run
// button, 2 discovery. status_ keeps the home root apart from its stack so that homeScreen() can
// cast it later.
void KVTabbarViewController::build() {
  status_ = madeOrPlain(platform::ui::NibRegistry::shared().instantiateInitialViewController("KVStatusViewController"));
  home_ = tabStack(status_);
  // alwaysOriginal keeps the icons in their own colours instead of the bar's tint.
  auto homeItem = std::make_shared<TabBarItem>(
      base::localized("public_state"),
      image("toolbar_ state_n_icon", platform::graphics::Image::RenderingMode::alwaysOriginal),
      image("toolbar_ state_down_icon", platform::graphics::Image::RenderingMode::alwaysOriginal));
  styleItem(*homeItem);
  home_->setTabBarItem(homeItem);

  auto middle = ViewController::create();
  // The item only holds the middle slot open; disabled, it cannot be tapped to select its empty
  // controller.
  middle->tabBarItem()->setEnabled(false);
  styleItem(*middle->tabBarItem());

  discovery_ = tabStack(orPlain(ui::makeScreen(ui::screen::KVDiscoveryViewController, kWho)));
  auto discoveryItem = std::make_shared<TabBarItem>(
      base::localized("public_discover"),
      image("toolbar_-find_n_icon", platform::graphics::Image::RenderingMode::alwaysOriginal),
      image("toolbar_ find_down_icon", platform::graphics::Image::RenderingMode::alwaysOriginal));
  styleItem(*discoveryItem);
  discovery_->setTabBarItem(discoveryItem);

  setViewControllers({home_, middle, discovery_});
}

// The storyboard decides the class at run time, hence the cast. The pointer is borrowed from
// status_ and null when that controller does not implement the interface, so callers must check
// it.
KVTabbarHomeScreen* KVTabbarViewController::homeScreen() const {
  return dynamic_cast<KVTabbarHomeScreen*>(status_.get());
}

void KVTabbarViewController::viewDidLoad() {
  TabBarController::viewDidLoad();
  auto self = selfAs<KVTabbarViewController>();
  delegate = self;
  auto bar = tabBar();
  // A blank image replaces the bar's own background and shadow, leaving bgImgView_ as the visible
  // artwork.
  auto empty = std::make_shared<const platform::graphics::Image>(platform::graphics::Image::blank(1, 1).value());
  bar->setBackgroundImage(empty);
  bar->setShadowImage(empty);

  const Rect screen = platform::ui::Screen::main().bounds();
  bgImgView_ = ImageView::create(Rect::make(0, 0, screen.size.width, kBackgroundHeight));
  bgImgView_->setImage(image(screen.size.width == 320 ? "toolbar_320" : "toolbar_bg"));
  // Aligns the bottom of the 70-high image with the bottom of the bar. With a bar 49 high the
  // centre moves from 35 to 35 + 49 - 70 = 14, so the image spans -21 to 49 and rises 21 points
  // above the bar.
  auto centre = bgImgView_->center();
  centre.y += bar->frame().size.height - kBackgroundHeight;
  bgImgView_->setCenter(centre);
  // Behind the items, as the bar shows its own background.
  bar->addBackgroundSubview(bgImgView_);

  // The closures below are kept by this controller's own buttons and by the notification centre. A
  // strong reference in them would keep the controller alive, and its destructor would not run to
  // remove the observer.
  std::weak_ptr<KVTabbarViewController> weak = self;
  const auto run = [weak] {
    if (auto held = weak.lock()) held->showRunningInterface();
  };
  centerButton_ = Button::create();
  centerButton_->setBackgroundColor(platform::ui::Color::clear());
  centerButton_->setImage(image("toolbar_run_icon_n"), ControlState::normal);
  centerButton_->setImage(image("toolbar_run_icon_down"), ControlState::highlighted);
  centerButton_->imageView()->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  centerButton_->setClipsToBounds(true);
  centerButton_->addAction(run);

  // An invisible button as high as the bar and wider than the circle, so a tap beside the round
  // button opens the run screen too.
  centerHiddenButton_ = Button::create();
  centerHiddenButton_->setBackgroundColor(platform::ui::Color::clear());
  centerHiddenButton_->addAction(run);

  centerLabel_ = Label::create(Rect::make(0, 0, 100, 10));
  centerLabel_->setBackgroundColor(platform::ui::Color::clear());
  centerLabel_->setTextAlignment(platform::ui::TextAlignment::center);
  showCaption(false);

  // Adding order is stacking order: the wide button goes below the round one, so a touch on the
  // circle reaches the round button and changes its highlight.
  bar->addSubview(centerHiddenButton_);
  bar->addSubview(centerButton_);
  bar->addSubview(centerLabel_);
  // The empty frame is temporary; viewDidLayoutSubviews sets the real one. A maker that returns
  // null ends in the plain view as well.
  if (const auto& make = state().services.makeDiscoveryRedDotView) redDotView_ = make(Rect{});
  if (!redDotView_) redDotView_ = View::create();
  redDotView_->setHidden(true);
  bar->addSubview(redDotView_);

  base::NotificationCenter::defaultCenter().addObserver(this, kNewItemNotification,
                                                        [weak](const base::Notification& notification) {
                                                          if (auto held = weak.lock())
                                                            held->receiveNewItem(notification);
                                                        });
  // These come after the dot and the observer exist: the version check may reveal the dot, and a
  // new-item notification that follows the update finds its receiver.
  syncDiscoveryData();
  checkVersionAndShowTabBarRedDot();
  // Keeps the caption's colour in step with the round button's highlighted image.
  centerButton_->addStateObserver([weak](platform::ui::Control& control) {
    if (auto held = weak.lock()) held->showCaption(control.isHighlighted());
  });
}

void KVTabbarViewController::showCaption(bool highlighted) {
  centerLabel_->setText(base::localized("public_running"));
  centerLabel_->setTextColor(highlighted ? KVAppColor::kvTabbarSelectedColor() : KVAppColor::kvTabbarFontColor());
  centerLabel_->setFont(KVAppFonts::systemFontOfSize(10));
}

void KVTabbarViewController::viewDidLayoutSubviews() {
  TabBarController::viewDidLayoutSubviews();
  auto bar = tabBar();
  const Rect b = bar->bounds();
  centerButton_->setFrame(Rect::make(0, 0, kRoundButtonSide, kRoundButtonSide));
  // The centre is at 32 / 2 + 3 = 19, so the circle spans 3 to 35. The caption's centre then falls
  // at 3 + 32 + 7 = 42, and its height of 10 covers 37 to 47.
  centerButton_->setCenter({b.midX(), kRoundButtonSide / 2 + 3});
  KVMDStyleHelper::applyRoundSyleToView(*centerButton_);
  centerLabel_->setCenter({b.midX(), centerButton_->frame().minY() + centerButton_->frame().size.height + 7});
  // At least one, so the divisions below stay defined for a bar without items. With 3 items on a
  // bar 375 wide the button is 375 / 3 - 12 = 113 wide, leaving 6 points free at each side of its
  // slot.
  const double items = static_cast<double>(std::max<size_t>(1, bar->items().size()));
  centerHiddenButton_->setFrame(Rect::make(0, 0, b.size.width / items - 12, b.size.height));
  centerHiddenButton_->setCenter({b.midX(), b.midY()});
  const double w = platform::ui::Screen::main().bounds().size.width;
  // The middle of the last slot plus 8: on a screen 375 wide with 3 items, 375 - 62.5 + 8 = 320.5,
  // which puts the dot's left edge just right of the discovery tab's centre.
  redDotView_->setFrame(Rect::make(w - (w / items) / 2 + 8, 5, kRedDotSide, kRedDotSide));
  bar->bringSubviewToFront(redDotView_);
}

bool KVTabbarViewController::shouldAutorotate() const {
  auto selected = selectedViewController();
  return selected ? selected->shouldAutorotate() : TabBarController::shouldAutorotate();
}

unsigned KVTabbarViewController::supportedInterfaceOrientations() const {
  auto selected = selectedViewController();
  return selected ? selected->supportedInterfaceOrientations() : TabBarController::supportedInterfaceOrientations();
}

// Puts the home header back to zero. Each container, goal and label may be null and is skipped by
// itself, so one missing part does not stop the rest from being reset.
void KVTabbarViewController::resetHomeScreen() {
  auto* home = homeScreen();
  if (!home) return;
  home->setABettaryToastNeedShow(false);
  if (auto v = home->toastViewContainerForBattery()) v->setAlpha(0);
  if (auto v = home->toastViewContainer()) v->setAlpha(0);
  for (KVTabbarGoalView* goal : {home->stepGoalView(), home->consumeGoalView()}) {
    if (!goal) continue;
    if (auto label = goal->labelCount()) label->setText("0");
    goal->setCurrentValue(0);
    goal->setOldProgress(0);
    goal->setProgressAnimationHasShow(false);
  }
}

// Clears the header before switching; the FromNotification variant switches only and leaves counts
// and toasts as they are.
void KVTabbarViewController::showhomePageViewController() {
  resetHomeScreen();
  showhomePageViewControllerFromNotification();
}

void KVTabbarViewController::showhomePageViewControllerFromNotification() {
  // The stack being left is unwound without animation; only the one coming into view animates its
  // pop.
  discovery_->popToRootViewControllerAnimated(false);
  if (selectedIndex() != 0) setSelectedIndex(0);
  home_->popToRootViewControllerAnimated(true);
}

void KVTabbarViewController::showDiscoveryViewController() {
  home_->popToRootViewControllerAnimated(false);
  // Discovery is 2, not 1, because the disabled placeholder counts as a tab.
  if (selectedIndex() != 2) setSelectedIndex(2);
  discovery_->popToRootViewControllerAnimated(true);
}

// Makes a new run screen on each call. The transitioning delegate and the custom style are set
// before presenting, since the platform asks for the animator during the presentation.
void KVTabbarViewController::showRunningInterface() {
  logEvent("HomeRunTab");
  auto run = orPlain(ui::makeScreen(ui::screen::KVRunHomeViewController, kWho));
  auto self = selfAs<KVTabbarViewController>();
  if (auto* screen = dynamic_cast<KVRunHomeScreen*>(run.get())) screen->setDelegate(self);
  auto navigation = NavigationController::withRootViewController<KVNavigationController>(run);
  navigation->transitioningDelegate = self;
  navigation->setModalPresentationStyle(platform::ui::ModalPresentationStyle::custom);
  presentViewController(navigation, true);
  std::weak_ptr<KVTabbarViewController> weak = self;
  // The fade starts 0.1 seconds after the call and lasts 0.3, so it ends at about 0.4, close to
  // the end of the 0.35-second presentation.
  platform::mainQueue().after(0.1, [weak] {
    if (auto held = weak.lock()) held->runnerAnimation();
  });
}

void KVTabbarViewController::runnerAnimation() {
  auto window = view()->window();
  if (!window) return;
  // Placed in the window, so it lies over the views already there, near the round button's
  // position: in a view 667 high it spans 620 to 652.
  auto runner = ImageView::create(Rect::make(tabBar()->center().x - kRoundButtonSide / 2,
                                             view()->frame().size.height - kRoundButtonSide - 15, kRoundButtonSide,
                                             kRoundButtonSide));
  runner->setImage(image("toolbar_run_icon_down"));
  window->addSubview(runner);
  // The completion holds the image view by value, keeping it alive until it is removed. The first
  // block captures by reference and relies on animate running it before returning.
  View::animate(
      0.3, [&] { runner->setAlpha(0.1); }, [runner](bool) { runner->removeFromSuperview(); });
}

std::shared_ptr<AnimatedTransitioning> KVTabbarViewController::runTransition(int type, double duration) {
  const auto& make = state().services.runHomeTransitionWithTypeDurationFrame;
  if (!make) return nullptr;
  // Only the dot's size is used, not its position: the rectangle is centred across the bar, 5
  // points below its top. In a view 667 high with a bar of 49, y is 667 - 49 + 5 = 623.
  const Rect dot = redDotView_ ? redDotView_->frame() : Rect::make(0, 0, kRedDotSide, kRedDotSide);
  const Rect from =
      Rect::make(tabBar()->center().x - dot.size.width / 2,
                 view()->frame().size.height - tabBar()->frame().size.height + 5, dot.size.width, dot.size.height);
  return make(type, duration, from);
}

std::shared_ptr<AnimatedTransitioning>
KVTabbarViewController::animationControllerForPresentedControllerPresentingControllerSourceController(
    const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>&,
    const std::shared_ptr<ViewController>&) {
  // showRunningInterface wraps the run screen in this class, so the test picks it out; for other
  // controllers null leaves the platform's transition.
  if (!presented || !presented->isKindOfClass("KVNavigationController")) return nullptr;
  return runTransition(0, kPresentDuration);
}

std::shared_ptr<AnimatedTransitioning> KVTabbarViewController::animationControllerForDismissedController(
    const std::shared_ptr<ViewController>& dismissed) {
  if (!dismissed || !dismissed->isKindOfClass("KVNavigationController")) return nullptr;
  return runTransition(1, kDismissDuration);
}

void KVTabbarViewController::runHomeVCDismissed() {
  // With another tab selected the home screen is not on view, so it is not told to reload.
  if (selectedIndex() != 0) return;
  if (auto* home = homeScreen()) home->reloadAtViewWillAppear(false);
}

void KVTabbarViewController::tabBarControllerDidSelectViewController(platform::ui::TabBarController&,
                                                                     const std::shared_ptr<ViewController>&) {
  const auto selected = static_cast<int64_t>(selectedIndex());
  if (oldSelectedIndex_ == selected) {
    logEvent("HomeHomeTab");
  } else {
    logEvent("HomeDiscoveryTab");
    oldSelectedIndex_ = selected;
    if (selected == 2) {
      // The version is marked as seen only when the dot was showing; opening discovery with the
      // dot hidden stores nothing.
      if (redDotView_ && !redDotView_->isHidden()) {
        redDotView_->setHidden(true);
        checkVersionAndHiddenTabBarRedDot();
      }
      if (const auto& update = state().services.kvDiscoveryNetWorkUpdateData) update();
    }
  }
  // Runs after each reported selection, including a repeated tap on the current tab.
  getUserStatistics();
}

void KVTabbarViewController::receiveNewItem(const base::Notification& notification) {
  const auto& info = notification.userInfo();
  // Each test guards the next: indexing a const json needs the key to exist, and get<bool>()
  // throws on another type. A missing or non-boolean newUser counts as false.
  const bool newUser =
      info.is_object() && info.contains("newUser") && info["newUser"].is_boolean() && info["newUser"].get<bool>();
  if (newUser && oldSelectedIndex_ != 2 && redDotView_) redDotView_->setHidden(false);
}

void KVTabbarViewController::syncDiscoveryData() {
  if (const auto& update = state().services.kvDiscoveryNetWorkUpdateData) update();
  if (const auto& setNew = state().services.setIsNewUserLogin) setNew(false);
}

void KVTabbarViewController::getUserStatistics() {
  if (const auto& fetch = state().services.getNetworkDataUserTrainingStatistics) fetch();
}

// Only the key's presence counts, not its value. This can reveal the dot but does not hide it, so
// a dot raised by a notification is left alone.
void KVTabbarViewController::checkVersionAndShowTabBarRedDot() {
  if (platform::Preferences::standard().stringForKey(kVersionKey)) return;
  if (KVAppCommon::appShortVersion() != kRedDotVersion) return;
  if (redDotView_) redDotView_->setHidden(false);
}

void KVTabbarViewController::checkVersionAndHiddenTabBarRedDot() {
  auto& defaults = platform::Preferences::standard();
  if (defaults.stringForKey(kVersionKey)) return;
  if (KVAppCommon::appShortVersion() != kRedDotVersion) return;
  // Once stored, this makes the check at loading return at once, so the version no longer raises
  // the dot on later launches.
  defaults.setObjectForKey(base::json(kRedDotVersion), kVersionKey);
  defaults.synchronize();
}
