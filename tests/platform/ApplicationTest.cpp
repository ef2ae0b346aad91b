#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/NotificationCenter.h"
#include "platform/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;
using Lines = std::vector<std::string>;

TEST(ApplicationTest, RecordsEveryStatusBarCallWithItsAnimation) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  EXPECT_TRUE(app.statusBarChanges().empty()) << "forgotten between tests";
  app.setStatusBarStyle(StatusBarStyle::lightContent, true);
  app.setStatusBarStyle(StatusBarStyle::lightContent, false);
  app.setStatusBarHidden(true, StatusBarAnimation::slide);
  app.setStatusBarHidden(false, StatusBarAnimation::none);
  EXPECT_EQ(UiDriver::statusBarRecords(), (Lines{"style light animated", "style light", "hidden slide", "shown none"}));
  EXPECT_EQ(app.statusBarStyle(), StatusBarStyle::lightContent);
  EXPECT_FALSE(app.isStatusBarHidden());
}

TEST(ApplicationTest, FollowsTheShownControllersPreferencesWhenAskedTo) {
  tarlin::test::UiWorld world;
  struct Prefers : ViewController {
    bool hidden = true;
    bool prefersStatusBarHidden() const override { return hidden; }
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::lightContent; }
    StatusBarAnimation preferredStatusBarUpdateAnimation() const override { return StatusBarAnimation::slide; }
  };
  auto& app = Application::sharedApplication();
  auto top = std::make_shared<Prefers>();
  auto navigation = NavigationController::withRootViewController(ViewController::create());
  navigation->pushViewController(top, false);
  world.keyWindow()->setRootViewController(navigation);

  top->setNeedsStatusBarAppearanceUpdate();
  EXPECT_TRUE(app.statusBarChanges().empty()) << "application-wide settings by default";

  app.setViewControllerBasedStatusBarAppearance(true);
  top->setNeedsStatusBarAppearanceUpdate();
  top->setNeedsStatusBarAppearanceUpdate();
  EXPECT_EQ(UiDriver::statusBarRecords(), (Lines{"style light animated", "hidden slide"}))
      << "the navigation controller's top decides; no change, no record";
  top->hidden = false;
  top->setNeedsStatusBarAppearanceUpdate();
  EXPECT_EQ(UiDriver::statusBarRecords().back(), "shown slide");

  auto console = platform::Console::capture();
  app.setStatusBarHidden(true, StatusBarAnimation::fade);
  EXPECT_FALSE(app.isStatusBarHidden());
  EXPECT_EQ(console.lines().size(), 1u);
}

TEST(ApplicationTest, RecordsOpenedUrlsAndAsksTheHandlerWhetherTheyOpen) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  EXPECT_FALSE(app.canOpenURL("partnerapp://")) << "nothing opens unless the test says so";
  app.setCanOpenURLHandler([](const std::string& url) { return url.rfind("https:", 0) == 0; });
  EXPECT_TRUE(app.openURL("https://example.org/a"));
  EXPECT_FALSE(app.openURL("partnerapp://"));
  EXPECT_EQ(app.openedURLs(), (Lines{"https://example.org/a", "partnerapp://"}));

  EXPECT_FALSE(app.isIdleTimerDisabled());
  app.setIdleTimerDisabled(true);
  EXPECT_TRUE(app.isIdleTimerDisabled());
}

TEST(ApplicationTest, RecordsEveryNetworkActivityIndicatorCall) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
  EXPECT_TRUE(app.networkActivityIndicatorChanges().empty()) << "forgotten between tests";
  app.setNetworkActivityIndicatorVisible(true);
  app.setNetworkActivityIndicatorVisible(false);
  app.setNetworkActivityIndicatorVisible(false);
  EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
  EXPECT_EQ(app.networkActivityIndicatorChanges(), (std::vector<bool>{true, false, false}))
      << "a call that changes nothing is recorded too";
}

TEST(ApplicationTest, LifeCycleNoticesMoveTheStateAndArePosted) {
  tarlin::test::UiWorld world;
  auto& app = Application::sharedApplication();
  Lines heard;
  int owner = 0;
  auto& center = base::NotificationCenter::defaultCenter();
  for (const char* name : {kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification,
                           kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                           kApplicationWillEnterForegroundNotification, kApplicationWillTerminateNotification}) {
    center.addObserver(&owner, name, [&heard](const base::Notification& n) { heard.push_back(n.name()); });
  }
  const std::vector<std::pair<Application::Notice, ApplicationState>> steps = {
      {Application::Notice::didFinishLaunching, ApplicationState::inactive},
      {Application::Notice::didBecomeActive, ApplicationState::active},
      {Application::Notice::willResignActive, ApplicationState::inactive},
      {Application::Notice::didEnterBackground, ApplicationState::background},
      {Application::Notice::willEnterForeground, ApplicationState::inactive},
      {Application::Notice::didBecomeActive, ApplicationState::active},
  };
  for (const auto& [notice, state] : steps) {
    app.post(notice);
    EXPECT_EQ(app.applicationState(), state);
  }
  center.removeObserver(&owner);
  EXPECT_EQ(heard, (Lines{kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification,
                          kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                          kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification}));
}

}  // namespace
