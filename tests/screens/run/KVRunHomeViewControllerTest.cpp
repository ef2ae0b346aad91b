/*
 * Drives the run home screen through a simulated location service and a simulated clock, and
 * checks the look it takes for a permission state, a signal level or an application notice. A test
 * first sets the permission, the prompt answer and the route, then calls open(), because the
 * screen makes its check when it first appears; advancing the world then delivers fixes and
 * spinner ticks. Results are read back from the labels and buttons, from the names on the
 * navigation stack and from the recorded usage events. The location service, class registry,
 * analytics, application and preferences are reached through shared access points, so setup and
 * order within a test matter.
 */
#include "screens/run/KVRunHomeViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Preferences.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/location/SimulatedLocation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "screens/run/KVRunningViewController.h"
#include "screens/run/RunScreens.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::location::AuthorizationStatus;
using platform::location::RouteLeg;
using Look = KVRunHomeViewController::Look;

// Answers className() from a string given at run time, so a pushed screen can be recognised on the
// stack by its name while none of the real screen's view or data is built.
class Named : public platform::ui::ViewController {
 public:
  explicit Named(std::string name) : name_(std::move(name)) {}
  const char* className() const override { return name_.c_str(); }

 private:
  std::string name_;
};

class KVRunHomeViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before open(), so that the screen's first permission check and its location
    // manager meet the simulated service.
    platform::location::LocationServices::install(location);
    // Comes before the loop so that the two replacements below are the last word for their names.
    ASSERT_TRUE(screens::run::registerRunScreens().ok());
    // The screens it opens, by name only.
    for (const char* name : {"KVRunHistoryViewController", "KVRunSettingsViewController"}) {
      // The factory captures the pointer by value. It points to a string literal, so it stays
      // valid when the registry calls the factory long after the loop has ended.
      ASSERT_TRUE(platform::ui::ClassRegistry::shared()
                      .replaceClass(name, [name] { return std::make_shared<Named>(name); })
                      .ok());
    }
    platform::analytics::UsageAnalytics::shared()->start("key", 0, "test");
  }
  // Takes the service out of the shared slot, so the next test does not start with this one's
  // permission and route.
  void TearDown() override { platform::location::LocationServices::install(nullptr); }

  // Shows the current `screen`, so a test that wants a fresh first appearance must replace that
  // member before calling this again.
  void open() {
    navigation = world.showInNavigation(screen);
    world.settle();
  }
  // The outlets are locked and used without a null check, so this helper and the two after it work
  // only once open() has loaded the view.
  std::string status() const { return screen->gpsStatusLbl.lock()->text(); }
  bool warning() const { return !screen->gpsUnableLbl.lock()->isHidden(); }
  std::shared_ptr<KVRunButtonIndicator> start() const { return screen->runStartBtn.lock(); }
  // Fixes of the given accuracy, one a second.
  void fixes(double accuracy) {
    // One standing leg of 600 s, far longer than any test here waits, so the signal does not run
    // dry midway. Only the accuracy varies: 5 m gives the strong look and 80 m the weak one.
    platform::location::Route route;
    route.start = {31.2, 121.4};
    route.legs = {{RouteLeg::Kind::StandStill, 600, 0, 0, accuracy}};
    location->playRoute(route);
  }
  // Flattens the events to text, in recorded order. A number other than zero is appended, so 1
  // gives "RunTurnOnGPSRequest=1", while zero leaves the bare name; the tests tell two answers to
  // one question apart by this.
  std::vector<std::string> events() const {
    std::vector<std::string> names;
    for (const auto& e : platform::analytics::UsageAnalytics::shared()->events()) {
      names.push_back(e.name + (e.number ? "=" + std::to_string(e.number) : ""));
    }
    return names;
  }

  // Declared ahead of the world and the screen, so it is destroyed after them. The permission test
  // swaps in a new service for each case.
  std::shared_ptr<platform::location::SimulatedLocationServices> location =
      platform::location::SimulatedLocationServices::create();
  tarlin::test::ScreenWorld world;
  std::shared_ptr<KVRunHomeViewController> screen = std::make_shared<KVRunHomeViewController>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

// Runs one table through fresh screens. Spinning and unavailable exclude each other in these rows:
// a usable permission starts the search, anything else goes straight to the warning.
TEST_F(KVRunHomeViewControllerTest, PermissionAnswersOnTheFirstAppearance) {
  struct Case {
    bool enabled;
    AuthorizationStatus status;
    // The reply given when the system prompt is raised; it matters for the undetermined rows, and
    // the others leave it empty.
    std::optional<AuthorizationStatus> answer;
    bool spinning;
    bool unavailable;
  };
  const Case cases[] = {
      {false, AuthorizationStatus::AuthorizedAlways, std::nullopt, false, true},
      {true, AuthorizationStatus::Restricted, std::nullopt, false, true},
      {true, AuthorizationStatus::Denied, std::nullopt, false, true},
      {true, AuthorizationStatus::AuthorizedWhenInUse, std::nullopt, true, false},
      {true, AuthorizationStatus::NotDetermined, AuthorizationStatus::AuthorizedAlways, true, false},
      {true, AuthorizationStatus::NotDetermined, AuthorizationStatus::Denied, false, true},
      // A status the platform does not define is not usable.
      {true, static_cast<AuthorizationStatus>(9), std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    // Service and screen are both renewed for each case. A screen that has already appeared keeps
    // its look, so reusing one would test the previous row's outcome.
    location = platform::location::SimulatedLocationServices::create();
    platform::location::LocationServices::install(location);
    location->setLocationServicesEnabled(c.enabled);
    location->setAuthorizationStatus(c.status);
    location->setPromptAnswer(c.answer);
    screen = std::make_shared<KVRunHomeViewController>();
    open();
    // Long enough for a prompt answer to arrive, yet far short of the five ticks after which the
    // spinner gives up by itself.
    world.advance(0.1);
    EXPECT_EQ(start()->isInAnimating(), c.spinning);
    EXPECT_EQ(warning(), c.unavailable);
    if (c.spinning) EXPECT_EQ(status(), "run_home_lbl_locating");
    if (c.unavailable) {
      EXPECT_FALSE(start()->button->isHidden()) << "the start button shows and raises the alert";
      // Also holds for the first row, where the status is AuthorizedAlways but location services
      // as a whole are switched off: the permission alone is not enough.
      EXPECT_FALSE(KVRunHomeViewController::authorizationIsOk());
    }
    // Asks for the manager's existence first, because a refused permission may leave the screen
    // without one. Having none counts as not running, which is what the rows without a spinner
    // expect.
    EXPECT_EQ(screen->hasLocationManager() && screen->locationManager().isRunning(), c.spinning);
  }
}

TEST_F(KVRunHomeViewControllerTest, NothingShowsBeforeAnUndeterminedAnswerArrives) {
  location->setPromptAnswer(std::nullopt);
  location->setDeclaredKeys({});  // no prompt can be raised: the status stays undetermined
  open();
  // With the question still open neither look is chosen: the spinner waits for a usable answer and
  // the warning for a refusal.
  EXPECT_FALSE(start()->isInAnimating());
  EXPECT_EQ(status(), "");
  EXPECT_TRUE(KVRunHomeViewController::authorizationIsOk()) << "undetermined is usable";
}

// Covers two ends of one spinner: the early one caused by a strong fix, and its own after five
// ticks, which must not overwrite the strong look with the weak one.
TEST_F(KVRunHomeViewControllerTest, AStrongFixStopsTheSpinnerAtOnceAndItsOwnEndDoesNothingMore) {
  location->setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
  fixes(5);
  open();
  // Fixes come once a second, so at least one has arrived by 1.5 s, well before the spinner's own
  // limit.
  world.advance(1.5);
  EXPECT_FALSE(start()->isInAnimating());
  EXPECT_EQ(status(), "run_home_lbl_strong");
  EXPECT_FALSE(warning());
  // Brings the total to 7.5 s, past the fifth tick, where a spinner still counting would have
  // switched the look to weak.
  world.advance(6);
  EXPECT_EQ(status(), "run_home_lbl_strong");
  // A strong start records no weak start.
  EXPECT_TRUE(world.driver().tap(start()->button));
  EXPECT_EQ(tarlin::test::UiDriver::stackOf(*navigation).back(), "KVRunningViewController");
  // Each event is compared, not just the last, since opening the running screen may record further
  // ones after the start.
  for (const auto& e : events()) EXPECT_NE(e, "RunStartRun=1");
}

// A weak fix is not taken as a result while the spinner runs, because a better one may follow; the
// weak look appears when the ticks are used up.
TEST_F(KVRunHomeViewControllerTest, AWeakFixKeepsLocatingUntilTheSpinnerGivesUpAfterFiveTicks) {
  location->setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
  fixes(80);
  open();
  // Two seconds bring weak fixes but leave ticks to go, so the screen must still be locating.
  world.advance(2);
  EXPECT_TRUE(start()->isInAnimating());
  EXPECT_EQ(status(), "run_home_lbl_locating");
  EXPECT_TRUE(start()->button->isHidden()) << "the start button cannot be tapped while locating";
  // 2 + 3.1 = 5.1 s, just past the fifth one-second tick.
  world.advance(3.1);
  EXPECT_FALSE(start()->isInAnimating());
  EXPECT_EQ(status(), "run_home_lbl_weak");
  EXPECT_TRUE(warning());
  EXPECT_EQ(screen->gpsImgView.lock()->image()->name(), "run_start_gps_icon_dis");
  world.advance(0.3);
  // A weak signal warns but does not block: the run still starts, and the event carries 1 to mark
  // it.
  EXPECT_TRUE(world.driver().tap(start()->button));
  const auto recorded = events();
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "RunStartRun=1"), recorded.end());
  EXPECT_EQ(tarlin::test::UiDriver::stackOf(*navigation).back(), "KVRunningViewController");
}

// Leaving the application ends the search for good on this screen. Neither a return to the
// foreground nor a return from another screen starts a new one.
TEST_F(KVRunHomeViewControllerTest, ResigningActiveWhileLocatingShowsWeakAndReturningKeepsTheLook) {
  location->setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
  // No route is played, so no fix decides the look before the notice is posted one second later.
  open();
  world.advance(1);
  // The notices follow the platform's order: resign active, enter background, become active. The
  // look must change at the first one, while the location manager is checked after the second.
  platform::ui::Application::sharedApplication().post(platform::ui::Application::Notice::willResignActive);
  EXPECT_FALSE(start()->isInAnimating());
  EXPECT_EQ(status(), "run_home_lbl_weak");
  platform::ui::Application::sharedApplication().post(platform::ui::Application::Notice::didEnterBackground);
  EXPECT_FALSE(screen->locationManager().isRunning());
  platform::ui::Application::sharedApplication().post(platform::ui::Application::Notice::didBecomeActive);
  // Twice the length of a full spinner run, so anything left over from the stopped one has had
  // time to fire.
  world.advance(10);
  EXPECT_EQ(status(), "run_home_lbl_weak");
  EXPECT_FALSE(screen->locationManager().isRunning()) << "no new check";

  // Coming back from the history shows the same look without a new check.
  EXPECT_TRUE(world.driver().tap(screen->historyBtn.lock()));
  world.advance(1);
  EXPECT_EQ(events().back(), "RunHistory");
  // The pop brings back the same controller object, so this is a second appearance and not a first
  // one.
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  EXPECT_EQ(status(), "run_home_lbl_weak");
  EXPECT_FALSE(screen->locationManager().isRunning());
}

// Goes through the alert twice, once for each answer, on the same screen. This also shows that the
// start button can raise it again after it was dismissed.
TEST_F(KVRunHomeViewControllerTest, ThePermissionAlertOpensTheSettingsAndRecordsTheAnswer) {
  location->setAuthorizationStatus(AuthorizationStatus::Denied);
  open();
  world.advance(0.5);
  // With the permission refused, the button that otherwise starts a run raises the alert instead.
  EXPECT_TRUE(world.driver().tap(start()->button));
  world.advance(0.3);
  auto alert = tarlin::test::UiDriver::frontAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "RHLocationServicesPermissionTitle");
  EXPECT_EQ(alert->message(), "RHLocationServicesPermissionMessage");
  EXPECT_EQ(*alert->buttonTitleAtIndex(0), "RHCancelLocationServices");
  EXPECT_EQ(*alert->buttonTitleAtIndex(1), "RHOpenLocationServices");
  EXPECT_TRUE(world.driver().answerAlert("RHOpenLocationServices"));
  world.advance(0.5);
  EXPECT_EQ(platform::ui::Application::sharedApplication().openedURLs(), (std::vector<std::string>{"app-settings:"}));
  ASSERT_FALSE(events().empty());
  // Opening the settings records 1. The refusal further down records zero, which events() prints
  // as the bare name.
  EXPECT_EQ(events().back(), "RunTurnOnGPSRequest=1");
  EXPECT_TRUE(world.driver().tap(start()->button));
  world.advance(0.3);
  EXPECT_TRUE(world.driver().answerAlert("RHCancelLocationServices"));
  world.advance(0.5);
  EXPECT_EQ(events().back(), "RunTurnOnGPSRequest");
  // Still the single URL from the first answer, so cancelling opened nothing.
  EXPECT_EQ(platform::ui::Application::sharedApplication().openedURLs().size(), 1u);
  EXPECT_EQ(tarlin::test::UiDriver::stackOf(*navigation).back(), "KVRunHomeViewController");
}

// Checks positions on a screen 375 points wide and 667 high, first for English with a changing
// status bar, then for simplified Chinese with a second controller.
TEST_F(KVRunHomeViewControllerTest, LayoutByLanguageAndTheInCallBar) {
  // Set before open(), so the language is in place when the view is laid out.
  platform::Preferences::standard().setObjectForKey(base::json::array({"en"}), "AppleLanguages");
  location->setAuthorizationStatus(AuthorizationStatus::Denied);
  open();
  world.advance(0.6);
  // Not simplified Chinese: no settings, the history button in the middle.
  EXPECT_TRUE(screen->runSettingBtn.lock()->isHidden());
  EXPECT_TRUE(screen->centerLineView.lock()->isHidden());
  EXPECT_FALSE(screen->historyBtn.lock()->isHidden());
  // A half-width button is 187.5 points wide; centred it starts at (375 - 187.5) / 2 = 93.75,
  // which is 375 / 4.
  EXPECT_EQ(screen->historyBtn.lock()->frame().origin.x, 375 / 4.0);
  auto close = screen->closeBtn.lock();
  EXPECT_EQ(close->frame().origin.y + close->frame().size.height, 667);
  // The in-call bar: announced, then in place.
  auto& application = platform::ui::Application::sharedApplication();
  base::NotificationCenter::defaultCenter().postNotificationNameObject(
      platform::ui::kApplicationWillChangeStatusBarFrameNotification, platform::ui::Rect::make(0, 0, 375, 40));
  // The bar grows from 20 to 40 points, so the close button rises by the extra 20. The constraint
  // follows the announcement alone, before the application's own frame has changed.
  EXPECT_EQ(screen->closeButtonBottomConstraint.lock()->constant(), -20);
  application.setStatusBarFrame(platform::ui::Rect::make(0, 0, 375, 40));
  world.settle();
  // 667 - 20 = 647. The offset must be the same after the real frame changes as after the
  // announcement, and not be applied twice.
  EXPECT_EQ(close->frame().origin.y + close->frame().size.height, 647);
  application.setStatusBarFrame(platform::ui::Rect::make(0, 0, 375, 20));
  // The test posts no announcement for the way back, so a layout pass is requested for the screen
  // to take up the 20-point bar again.
  screen->view()->setNeedsLayout();
  world.settle();
  EXPECT_EQ(close->frame().origin.y + close->frame().size.height, 667);

  // Simplified Chinese: both buttons, side by side.
  platform::Preferences::standard().setObjectForKey(base::json::array({"zh-Hans"}), "AppleLanguages");
  auto chinese = std::make_shared<KVRunHomeViewController>();
  world.showInNavigation(chinese);
  world.advance(0.6);
  EXPECT_FALSE(chinese->runSettingBtn.lock()->isHidden());
  // Two half-width buttons fill the row, so the history button moves to the left edge to make room
  // for the settings.
  EXPECT_EQ(chinese->historyBtn.lock()->frame().origin.x, 0);
  EXPECT_TRUE(world.driver().tap(chinese->runSettingBtn.lock()));
  EXPECT_EQ(events().back(), "RunSetting");
  // The preferences are shared beyond this test; left at Chinese, the layout of later screens
  // could change.
  platform::Preferences::standard().setObjectForKey(base::json::array({"en"}), "AppleLanguages");
}

// Calls the signal callback directly, with the permission refused so that no search of the
// screen's own interferes.
TEST_F(KVRunHomeViewControllerTest, SignalLevelsOutsideTheTable) {
  location->setAuthorizationStatus(AuthorizationStatus::Denied);
  open();
  // Starts from strong so that both outcomes are visible: an undefined level 3 must leave the look
  // alone, while the defined level for no signal must turn it weak.
  screen->showLook(Look::strong);
  screen->kvLocationManagerDidChangeSignal(screen->locationManager(), static_cast<KVSportGPSSignal>(3));
  EXPECT_EQ(status(), "run_home_lbl_strong");
  screen->kvLocationManagerDidChangeSignal(screen->locationManager(), KVSportGPSSignalNone);
  EXPECT_EQ(status(), "run_home_lbl_weak");
}

}  // namespace
