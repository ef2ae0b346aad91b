#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/NotificationCenter.h"
#include "foundation/KVAppCommon.h"
#include "platform/Preferences.h"
#include "platform/ui/NibRegistry.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppColor.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/navigation/KVTabbarViewController.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using Events = std::vector<std::string>;

struct GoalStandIn : KVTabbarGoalView {
  std::shared_ptr<Label> label = Label::create();
  // The starting values are all different from what a reset leaves, so a reset that misses one of
  // them shows up.
  int64_t value = 9000;
  float progress = 0.7f;
  bool shown = true;
  std::shared_ptr<Label> labelCount() const override { return label; }
  void setCurrentValue(int64_t v) override { value = v; }
  void setOldProgress(float p) override { progress = p; }
  void setProgressAnimationHasShow(bool s) override { shown = s; }
};

// The home screen as the tab bar sees it.
struct HomeStandIn : ViewController, KVTabbarHomeScreen {
  // Starts true for the same reason: showing the home page must turn it off.
  bool batteryToast = true;
  std::shared_ptr<View> toast = View::create(), batteryToastView = View::create();
  GoalStandIn steps, calories;
  // One entry for each call, so a test can check both how often the home tab was told to refresh
  // and with which flag.
  std::vector<bool> reloads;
  void setABettaryToastNeedShow(bool show) override { batteryToast = show; }
  std::shared_ptr<View> toastViewContainer() const override { return toast; }
  std::shared_ptr<View> toastViewContainerForBattery() const override { return batteryToastView; }
  KVTabbarGoalView* stepGoalView() override { return &steps; }
  KVTabbarGoalView* consumeGoalView() override { return &calories; }
  void reloadAtViewWillAppear(bool flag) override { reloads.push_back(flag); }
  // Differs from what the tab bar would need to answer by itself, which lets a test see that the
  // mask comes from the selected tab.
  unsigned supportedInterfaceOrientations() const override { return kInterfaceOrientationMaskPortrait; }
};

// The run home screen: leaving tells the delegate, then dismisses itself.
struct RunHomeStandIn : ViewController, KVRunHomeScreen {
  // Held weakly, so the run screen doesn't keep its delegate alive.
  std::weak_ptr<KVRunHomeViewControllerDelegate> delegate;
  // Reports the name it is registered under, which a test compares with the screen on show.
  const char* className() const override { return "KVRunHomeViewController"; }
  void setDelegate(std::weak_ptr<KVRunHomeViewControllerDelegate> d) override { delegate = std::move(d); }
  // The delegate is told while the run screen is still presented; the dismissal starts only after
  // that.
  void leave() {
    if (auto d = delegate.lock()) d->runHomeVCDismissed();
    dismissViewControllerAnimated(true);
  }
};

struct KVTabbarViewControllerTest : ::testing::Test {
  // Optional, so that launch can destroy the world and build another within one test, as a fresh
  // start of the app would.
  std::optional<tarlin::test::UiWorld> world;
  std::optional<UiDriver> driver;
  std::shared_ptr<Events> events = std::make_shared<Events>();
  std::shared_ptr<HomeStandIn> home;
  // Weak on purpose: a strong pointer here would keep the run screen alive and hide whether it is
  // released after its dismissal.
  std::weak_ptr<RunHomeStandIn> run;
  std::shared_ptr<KVTabbarViewController> tabbar;

  // The red dot's version mark outlives a test in the shared preferences.
  void SetUp() override {
    platform::Preferences::standard().removeObjectForKey(KVTabbarViewController::kVersionKey);
    launch("1.4.2");
  }
  // The versions set by launch are global and would otherwise carry over into other tests.
  void TearDown() override { KVAppCommon::resetBundleVersions(); }

  // A world, the registrations and services the composition root would
  // make, and the tab bar as the window's root.
  void launch(const std::string& version, DeviceProfile profile = DeviceProfile::phone4Point7Inch()) {
    // Torn down from the top: the controller, then the driver that was built on the world's
    // window, then the world itself. The rebuilding below goes the other way.
    tabbar.reset();
    driver.reset();
    world.reset();
    world.emplace(profile);
    driver.emplace(world->keyWindow());
    // The version has to be in place before the controller is made, since the red dot is decided
    // at launch.
    KVAppCommon::setBundleVersions(version, "1");
    (void)NibRegistry::shared().registerStoryboard("KVStatusViewController", [this] {
      // Keeps the very object handed to the tab bar, so tests can read what the controller did to
      // it.
      home = std::make_shared<HomeStandIn>();
      return home;
    });
    (void)ClassRegistry::shared().registerClass("KVDiscoveryViewController", [] { return ViewController::create(); });
    (void)ClassRegistry::shared().registerClass("KVRunHomeViewController", [this] {
      auto made = std::make_shared<RunHomeStandIn>();
      run = made;
      return made;
    });
    // The services are stored on the class and may outlive this fixture, so their closures share
    // ownership of the log and don't refer to the fixture.
    auto log = events;
    KVTabbarServices services;
    services.logCountEventID = [log](const std::string& id) { log->push_back(id); };
    services.kvDiscoveryNetWorkUpdateData = [log] { log->push_back("update discovery"); };
    services.setIsNewUserLogin = [log](bool isNew) { log->push_back(isNew ? "new user" : "not a new user"); };
    services.getNetworkDataUserTrainingStatistics = [log] { log->push_back("training statistics"); };
    services.makeDiscoveryRedDotView = [](const Rect& frame) {
      auto dot = View::create(frame);
      dot->setBackgroundColor(Color{1, 0, 0, 1});
      return dot;
    };
    // Writes the transition as text that can be compared exactly. The duration is cut to four
    // characters, 0.350000 becoming 0.35, and x is multiplied by ten to keep its half point: 182.5
    // is logged as 1825. The other numbers lose their fraction.
    services.runHomeTransitionWithTypeDurationFrame = [log](int type, double duration, const Rect& frame) {
      log->push_back("transition " + std::to_string(type) + " " + std::to_string(duration).substr(0, 4) + " at " +
                     std::to_string(int(frame.origin.x * 10)) + "," + std::to_string(int(frame.origin.y)) + " " +
                     std::to_string(int(frame.size.width)) + "x" + std::to_string(int(frame.size.height)));
      return std::make_shared<FrameTransitionAnimator>(duration);
    };
    // Services come first because loading the controller already calls them. The reset comes
    // before the factory call, which would otherwise return the instance that already exists.
    KVTabbarViewController::setServices(services);
    KVTabbarViewController::resetForTesting();
    tabbar = KVTabbarViewController::newTabbarViewController();
    world->keyWindow()->setRootViewController(tabbar);
    world->settle();
  }
  // Empties the log as it reads it, so each check sees only the events since the one before.
  Events take() {
    Events taken = *events;
    events->clear();
    return taken;
  }
  std::optional<std::string> storedVersion() const {
    return platform::Preferences::standard().stringForKey(KVTabbarViewController::kVersionKey);
  }
};

TEST_F(KVTabbarViewControllerTest, BuildsOneInstanceWithHomeAMiddleTabAndDiscovery) {
  EXPECT_EQ(KVTabbarViewController::newTabbarViewController(), tabbar);
  // Both events come from the launch in SetUp; nothing has been tapped yet.
  EXPECT_EQ(take(), (Events{"update discovery", "not a new user"})) << "the load syncs the discovery data";
  const auto& tabs = tabbar->viewControllers();
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0], tabbar->homePageNaviController());
  EXPECT_EQ(tabbar->homePageNaviController()->topViewController(), home);
  EXPECT_EQ(tabbar->statusViewController(), home);
  EXPECT_EQ(tabs[2], tabbar->discoveryNaviController());
  // The middle tab is left out: it is a disabled placeholder that keeps the space under the round
  // button.
  for (size_t i : {0u, 2u}) {
    auto& navigation = static_cast<NavigationController&>(*tabs[i]);
    EXPECT_TRUE(navigation.isKindOfClass("KVNavigationController"));
    EXPECT_TRUE(navigation.isNavigationBarHidden());
  }
  const auto& homeItem = *tabs[0]->tabBarItem();
  EXPECT_EQ(homeItem.title(), "public_state");
  // The space after the underscore is part of the image name. Tidying it away would ask for an
  // image of another name.
  EXPECT_EQ(homeItem.image()->name(), "toolbar_ state_n_icon");
  EXPECT_EQ(homeItem.selectedImage()->name(), "toolbar_ state_down_icon");
  // Original rendering keeps the icon's own colours; as a template it would be painted in the
  // bar's tint.
  EXPECT_EQ(homeItem.image()->renderingMode(), platform::graphics::Image::RenderingMode::alwaysOriginal);
  EXPECT_EQ(homeItem.titleTextAttributesForState(ControlState::normal).foregroundColor,
            KVAppColor::kvTabbarFontColor());
  EXPECT_EQ(homeItem.titleTextAttributesForState(ControlState::selected).foregroundColor,
            KVAppColor::kvTabbarSelectedColor());
  EXPECT_FALSE(tabs[1]->tabBarItem()->isEnabled());
  EXPECT_EQ(tabs[2]->tabBarItem()->title(), "public_discover");
  EXPECT_EQ(tabs[2]->tabBarItem()->selectedImage()->name(), "toolbar_ find_down_icon");
  EXPECT_FALSE(tabbar->tabBar()->shadowView()->backgroundColor()) << "no platform top line";
  EXPECT_EQ(tabbar->supportedInterfaceOrientations(), kInterfaceOrientationMaskPortrait) << "the selected tab decides";
}

TEST_F(KVTabbarViewControllerTest, LaysTheRoundButtonCaptionHiddenButtonAndRedDotOverTheBar) {
  auto bar = tabbar->tabBar();
  // The bar fills the last 49 points of the window, from y 618. The frames below are in the bar's
  // own coordinates.
  EXPECT_EQ(bar->frame(), Rect::make(0, 667 - 49, 375, 49));
  EXPECT_EQ(tabbar->centerButton()->frame(), Rect::make(187.5 - 16, 3, 32, 32));
  EXPECT_DOUBLE_EQ(tabbar->centerButton()->layer()->cornerRadius(), 16);
  EXPECT_EQ(tabbar->centerLabel()->center(), (Point{187.5, 42}));
  EXPECT_EQ(tabbar->centerHiddenButton()->frame(), Rect::make(187.5 - 56.5, 0, 113, 49));
  // Each of the three tabs is 125 wide, so the middle of the last is at 375 - 62.5 = 312.5, and
  // the dot starts 8 points to its right, at 320.5. It must also be the last subview, so that
  // nothing in the bar covers it.
  EXPECT_EQ(tabbar->redDotView()->frame(), Rect::make(375 - 62.5 + 8, 5, 10, 10));
  EXPECT_EQ(bar->subviews().back(), tabbar->redDotView());
  // The picture is taller than the bar, 70 points against 49, so it rises 21 points above the
  // bar's top.
  EXPECT_EQ(tabbar->bgImgView()->frame(), Rect::make(0, 49 - 70, 375, 70)) << "its bottom on the bar's bottom";
  EXPECT_EQ(tabbar->bgImgView()->image()->name(), "toolbar_bg");
  EXPECT_EQ(tabbar->centerLabel()->text(), "public_running");
  UiDriver::keepRendering(driver->render(), "main-tab-bar");

  // The caption is a label apart from the button, so its colour has to be switched along with the
  // button's highlight.
  tabbar->centerButton()->setHighlighted(true);
  EXPECT_EQ(tabbar->centerLabel()->textColor(), KVAppColor::kvTabbarSelectedColor());
  tabbar->centerButton()->setHighlighted(false);
  EXPECT_EQ(tabbar->centerLabel()->textColor(), KVAppColor::kvTabbarFontColor());

  // A narrower phone gets another background picture. The launch replaces the controller, so the
  // views are fetched from the new one.
  launch("1.4.2", DeviceProfile::phone4Inch());
  EXPECT_EQ(tabbar->bgImgView()->image()->name(), "toolbar_320");
}

TEST_F(KVTabbarViewControllerTest, TabTapsCountUsageEventsAndRememberTheTab) {
  // Drops the events of the launch, leaving only those of the taps.
  take();
  driver->tapTab(*tabbar, 0);
  EXPECT_EQ(take(), (Events{"HomeHomeTab", "training statistics"}));
  driver->tapTab(*tabbar, 2);
  EXPECT_EQ(take(), (Events{"HomeDiscoveryTab", "update discovery", "training statistics"}));
  EXPECT_EQ(tabbar->oldSelectedIndex(), 2);
  driver->tapTab(*tabbar, 0);
  // The event doesn't depend on the tapped tab alone: going home from discovery counts
  // HomeDiscoveryTab, while tapping home from home counted HomeHomeTab. The discovery data is
  // updated only on the way in.
  EXPECT_EQ(take(), (Events{"HomeDiscoveryTab", "training statistics"}));
  EXPECT_EQ(tabbar->oldSelectedIndex(), 0);
  tabbar->setSelectedIndex(2);
  EXPECT_EQ(take(), Events{}) << "selection in code is not a tap";
  EXPECT_EQ(tabbar->oldSelectedIndex(), 0);
}

TEST_F(KVTabbarViewControllerTest, TheRedDotFollowsTheVersionRuleOnceAndNewItemsLater) {
  EXPECT_TRUE(tabbar->redDotView()->isHidden()) << "under 1.4.2 the rule shows nothing";
  driver->tapTab(*tabbar, 2);
  EXPECT_FALSE(storedVersion()) << "and stores nothing";

  launch("1.4.1");
  EXPECT_FALSE(tabbar->redDotView()->isHidden()) << "1.4.1, nothing stored: shown at launch";
  // Opening discovery hides the dot and stores the running version; the stored version is what
  // keeps the dot away at the next start.
  driver->tapTab(*tabbar, 2);
  EXPECT_TRUE(tabbar->redDotView()->isHidden());
  EXPECT_EQ(storedVersion(), "1.4.1");
  // Remakes only the controller, in the same world and with the same preferences. Without the
  // reset the factory would return the old controller, whose dot is hidden already, and the check
  // would prove nothing.
  KVTabbarViewController::resetForTesting();
  world->keyWindow()->setRootViewController(nullptr);
  tabbar = KVTabbarViewController::newTabbarViewController();
  world->keyWindow()->setRootViewController(tabbar);
  EXPECT_TRUE(tabbar->redDotView()->isHidden()) << "a relaunch does not show it again";

  auto& center = base::NotificationCenter::defaultCenter();
  // Makes discovery the remembered tab of the new controller, the condition under which a new item
  // is ignored.
  driver->tapTab(*tabbar, 2);
  center.postNotificationName(KVTabbarViewController::kNewItemNotification, {{"newUser", true}});
  EXPECT_TRUE(tabbar->redDotView()->isHidden()) << "not while discovery was the last tab the user chose";
  driver->tapTab(*tabbar, 0);
  // Home is now the remembered tab, so a dot kept hidden here is due to the false flag alone; the
  // same notice with true then shows it.
  center.postNotificationName(KVTabbarViewController::kNewItemNotification, {{"newUser", false}});
  EXPECT_TRUE(tabbar->redDotView()->isHidden());
  center.postNotificationName(KVTabbarViewController::kNewItemNotification, {{"newUser", true}});
  EXPECT_FALSE(tabbar->redDotView()->isHidden());
}

TEST_F(KVTabbarViewControllerTest, TheMiddleAreaOpensTheRunScreenWithItsGrowingTransitionAndNeverSelectsTheMiddleTab) {
  take();
  // The point lies inside the wide hidden button, which spans x 131 to 244, but left of the round
  // one, which starts at 171.5. Half way up the bar, at 642.5, it shows that the area around the
  // round button responds too.
  auto hit = driver->tapAt({150, 667 - 24.5});
  EXPECT_EQ(hit, tabbar->centerHiddenButton());
  EXPECT_EQ(tabbar->selectedIndex(), 0u);
  auto presented = driver->presentedControllers();
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_TRUE(presented[0]->isKindOfClass("KVNavigationController"));
  EXPECT_EQ(presented[0]->modalPresentationStyle(), ModalPresentationStyle::custom);
  EXPECT_EQ(take(), (Events{"HomeRunTab", "transition 0 0.35 at 1825,623 10x10"}));

  // Counted again at each call. The number taken now already includes the views of the
  // presentation, so a difference of one is the runner image.
  auto windowViews = [this] { return world->keyWindow()->subviews().size(); };
  const size_t before = windowViews();
  world->advance(0.1);
  EXPECT_EQ(windowViews(), before + 1) << "the runner image 0.1 s later";
  world->advance(0.35);
  EXPECT_EQ(windowViews(), before) << "faded and removed";
  EXPECT_EQ(driver->shownController()->className(), std::string("KVRunHomeViewController"));

  ASSERT_FALSE(run.expired());
  run.lock()->leave();
  // The call passes from the run screen to its delegate, the tab bar, and from there to the home
  // screen with the flag false.
  EXPECT_EQ(home->reloads, std::vector<bool>{false}) << "the home tab refreshes after a run";
  world->advance(0.3);
  EXPECT_EQ(take(), (Events{"transition 1 0.30 at 1825,623 10x10"}));
  EXPECT_TRUE(driver->presentedControllers().empty());
  // These pointers hold the navigation controller and with it the run screen, so they have to go
  // before the release can be checked.
  presented.clear();
  EXPECT_TRUE(run.expired()) << "the run screen is released after its dismissal";

  driver->tapTab(*tabbar, 2);
  // This time the round button itself is tapped. The factory makes a new run screen, so the weak
  // pointer is valid again for the next leave.
  driver->tap(tabbar->centerButton());
  world->advance(0.35);
  run.lock()->leave();
  EXPECT_EQ(home->reloads.size(), 1u) << "no refresh while discovery is shown";
}

TEST_F(KVTabbarViewControllerTest, TheShowOperationsResetAndPopTheStacksWithoutTouchingTheRememberedTab) {
  driver->tapTab(*tabbar, 2);
  // Both stacks get a second screen, so that each has something to pop.
  tabbar->discoveryNaviController()->pushViewController(ViewController::create(), false);
  tabbar->homePageNaviController()->pushViewController(ViewController::create(), false);
  home->steps.label->setText("8000");
  tabbar->showhomePageViewController();
  EXPECT_EQ(tabbar->discoveryNaviController()->viewControllers().size(), 1u) << "popped without animation";
  EXPECT_EQ(tabbar->selectedIndex(), 0u);
  EXPECT_EQ(tabbar->oldSelectedIndex(), 2) << "selection in code is not remembered";
  EXPECT_TRUE(tabbar->homePageNaviController()->isTransitioning()) << "the home stack pops with animation";
  // Discovery is back to one screen at once, but the home stack reaches that only when its
  // animated pop has run its full time.
  world->advance(ViewController::kDefaultTransitionDuration);
  EXPECT_EQ(tabbar->homePageNaviController()->viewControllers().size(), 1u);
  EXPECT_FALSE(home->batteryToast);
  EXPECT_EQ(home->toast->alpha(), 0);
  EXPECT_EQ(home->batteryToastView->alpha(), 0);
  for (const GoalStandIn* goal : {&home->steps, &home->calories}) {
    EXPECT_EQ(goal->label->text(), "0");
    EXPECT_EQ(goal->value, 0);
    EXPECT_EQ(goal->progress, 0);
    EXPECT_FALSE(goal->shown);
  }

  // Marks that a reset would wipe out; finding them intact shows that the notification route only
  // switches the tab.
  home->steps.value = 12;
  home->batteryToast = true;
  tabbar->showDiscoveryViewController();
  EXPECT_EQ(tabbar->selectedIndex(), 2u);
  tabbar->showhomePageViewControllerFromNotification();
  EXPECT_EQ(tabbar->selectedIndex(), 0u);
  EXPECT_EQ(home->steps.value, 12) << "no reset from a notification";
  EXPECT_TRUE(home->batteryToast);
}

}  // namespace
