/*
 * Checks where a local notification's user information leads: a screen pushed on the root
 * navigation stack, a change of tab, the system settings, or nowhere. open() hands the dictionary
 * to the responder, advances the clock past its delay and names what is then on top. Pushed
 * screens stay until backToRoot(), so a test that opens several in turn must pop between them
 * unless it checks replacement. The last test goes the whole way, from registering a notification
 * to opening the delivered one.
 */
#include "shell/KVLocalNotificationPushRespond.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "NotificationWorld.h"
#include "activity/KVDayModel.h"
#include "base/Calendar.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/dayweek/KVDayDetailVC.h"
#include "shell/KVAppDelegate.h"
#include "shell/KVLocalNotificationRegister.h"
#include "ui/navigation/KVTabbarViewController.h"

namespace tarlin::test {
namespace {

using platform::ui::Application;

class KVLocalNotificationPushRespondTest : public NotificationWorld {
 protected:
  void SetUp() override {
    NotificationWorld::SetUp();
    // By default only the settings address can be opened. A test that needs another answer
    // installs its own handler over this one.
    Application::sharedApplication().setCanOpenURLHandler(
        [](const std::string& url) { return url == platform::ui::kOpenSettingsURLString; });
    // This is the stack of the application's own window, so the tests see what the responder
    // pushes there. If the cast fails, the fatal check keeps the test body from running.
    navigation_ = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        KVAppDelegate::sharedInstance()->window()->rootViewController());
    ASSERT_NE(navigation_, nullptr);
  }

  // Opens the user information as the delegate does; what is on top of the
  // root's stack after the animations, and the settings addresses opened.
  std::string open(const base::json& info) {
    const size_t opened = settingsOpened();
    KVLocalNotificationPushRespond::shareInstance().localNotificationNeedRespondWithDictionary(info);
    // The wait is split around the one-second mark: nothing may have opened in the settings after
    // 0.9 s, and 1.9 s is enough for both the delay and the push.
    platform::runFor(0.9);
    EXPECT_EQ(settingsOpened(), opened) << "not before 1 s";
    platform::runFor(1);
    // A stack of one holds just the root controller, whose class does not matter here, so it is
    // reported as "root".
    return navigation_->viewControllers().size() > 1 ? navigation_->topViewController()->className() : "root";
  }
  void backToRoot() {
    // The pop is not animated, and the extra second lets work still pending from this case finish
    // before the next begins.
    navigation_->popToRootViewControllerAnimated(false);
    platform::runFor(1);
  }
  // The list of opened addresses grows during a test, so callers compare with a count taken
  // beforehand.
  size_t settingsOpened() const { return Application::sharedApplication().openedURLs().size(); }

  std::shared_ptr<platform::ui::NavigationController> navigation_;
};

TEST_F(KVLocalNotificationPushRespondTest, EachKindOpensItsScreen) {
  // A top of "root" means nothing was pushed. It does not tell a tab change from no effect, which
  // is why the tab is checked separately.
  struct Case {
    int64_t type;
    const char* top;
    bool settings;
  };
  // Kinds 1 and 2 lead to the band, 3, 5 and 10 to the day detail, and 6 to 8 to the settings.
  // Kinds 4 and 9 only return to the home tab, while 0 and 11 lie just outside the known range.
  const Case cases[] = {{1, "KVBandViewController", false},
                        {2, "KVBandViewController", false},
                        {3, "KVDayDetailVC", false},
                        {4, "root", false},
                        {5, "KVDayDetailVC", false},
                        {6, "root", true},
                        {7, "root", true},
                        {8, "root", true},
                        {9, "root", false},
                        {10, "KVDayDetailVC", false},
                        {0, "root", false},
                        {11, "root", false}};
  auto tabs = KVTabbarViewController::newTabbarViewController();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Starting away from the home tab makes a switch to index 0 visible.
    tabs->setSelectedIndex(1);
    const size_t before = settingsOpened();
    EXPECT_EQ(open(userInfo(c.type, userId(), today())), c.top);
    EXPECT_EQ(settingsOpened() - before, c.settings ? 1u : 0u);
    // Screens of ours open from the home tab; the settings and unknown kinds leave the tabs alone.
    EXPECT_EQ(tabs->selectedIndex(), c.top != std::string("root") || c.type == 4 || c.type == 9 ? 0u : 1u);
    backToRoot();
  }
  EXPECT_EQ(Application::sharedApplication().openedURLs().back(), "app-settings:");
}

TEST_F(KVLocalNotificationPushRespondTest, TheDayDetailOpensOnTodayWithItsNeighbours) {
  ASSERT_EQ(open(userInfo(3, userId(), today())), "KVDayDetailVC");
  auto detail = std::dynamic_pointer_cast<KVDayDetailVC>(navigation_->topViewController());
  ASSERT_NE(detail, nullptr);
  EXPECT_TRUE(detail->hidesBottomBarWhenPushed);
  // The detail works with whole days, so the expected date is the start of today and its
  // neighbours are one calendar day to either side.
  const base::Date midnight = base::Calendar::startOfDay(platform::Clock::current().now());
  EXPECT_EQ(detail->currentDate, midnight);
  ASSERT_TRUE(detail->leftDayModel && detail->middleDayModel && detail->rightDayModel);
  EXPECT_EQ(detail->leftDayModel->dataDate, base::Calendar::dateByAddingDays(midnight, -1));
  EXPECT_EQ(detail->middleDayModel->dataDate, midnight);
  EXPECT_EQ(detail->rightDayModel->dataDate, base::Calendar::dateByAddingDays(midnight, 1));
  EXPECT_EQ(detail->middleDayModel->type, 0) << "today's stored data";
  EXPECT_EQ(detail->rightDayModel->type, 1) << "tomorrow has none";
  EXPECT_EQ(detail->preDisplayType, KVDayDetailOpening::kDisplayConsume);
  // A second opening replaces it rather than stacking another.
  EXPECT_EQ(open(userInfo(5, userId(), today())), "KVDayDetailVC");
  // There is no backToRoot() between the two openings. Two controllers, the root and one detail,
  // therefore show that the old detail was replaced.
  EXPECT_EQ(navigation_->viewControllers().size(), 2u);
}

TEST_F(KVLocalNotificationPushRespondTest, OtherUsersAndMalformedInformationOpenNothing) {
  // Each variant starts from kind 1, which opens the band screen for the signed-in user, so the
  // one altered field is what stops it.
  base::json wrongType = userInfo(1, userId(), today());
  wrongType[KVLocalNotificationCommon::kTypeKey] = "1";
  base::json nullType = userInfo(1, userId(), today());
  nullType[KVLocalNotificationCommon::kTypeKey] = nullptr;
  base::json numericUser = userInfo(1, std::nullopt, today());
  numericUser[KVLocalNotificationCommon::kUserIdKey] = 2000000001;
  base::json noType = userInfo(1, userId(), today());
  noType.erase(KVLocalNotificationCommon::kTypeKey);
  const std::vector<std::pair<const char*, base::json>> cases = {
      {"another user", userInfo(1, "77", today())},
      {"no user", userInfo(1, std::nullopt, today())},
      {"a user that is no text", numericUser},
      {"a type that is no number", wrongType},
      {"a null type", nullType},
      {"no type", noType},
      {"a list", base::json::array({1, 2})},
      {"nothing", base::json()},
  };
  // The stack is not popped between cases, as none should push. If one did, the cases after it
  // would fail as well.
  for (const auto& [name, info] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open(info), "root");
  }
  EXPECT_EQ(settingsOpened(), 0u);
}

TEST_F(KVLocalNotificationPushRespondTest, TheSettingsOpenOnlyWhereTheAddressIsOffered) {
  auto& application = Application::sharedApplication();
  // Only the version differs here; the handler from SetUp() still accepts the settings address, so
  // the version alone must hold the opening back.
  application.setFoundationVersionNumber(1140.10);
  open(userInfo(7, userId(), today()));
  EXPECT_EQ(settingsOpened(), 0u) << "a release without the settings address";
  application.setFoundationVersionNumber(platform::ui::kFoundationVersionNumberWithSettingsURL);
  // Now the version allows it and the handler refuses. The third attempt satisfies both conditions
  // and brings the running total to one.
  application.setCanOpenURLHandler([](const std::string&) { return false; });
  open(userInfo(7, userId(), today()));
  EXPECT_EQ(settingsOpened(), 0u) << "the address cannot be opened";
  application.setCanOpenURLHandler([](const std::string&) { return true; });
  open(userInfo(7, userId(), today()));
  EXPECT_EQ(settingsOpened(), 1u);
}

TEST_F(KVLocalNotificationPushRespondTest, AnOpenedNotificationReachesTheResponderThroughTheDelegate) {
  auto& application = Application::sharedApplication();
  // The two notices are posted in the order the system sends them when the user leaves the
  // application.
  application.post(Application::Notice::willResignActive);
  application.post(Application::Notice::didEnterBackground);
  KVLocalNotificationRegister::shareInstance().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(5, 2);
  // Half a second is the delay between registering and firing, so the notification has just been
  // delivered.
  platform::runFor(0.5);
  ASSERT_EQ(center_->deliveries().size(), 1u);
  // The responder is not called by the test itself: opening the delivery must reach it by way of
  // the application delegate.
  EXPECT_TRUE(center_->open(0));
  platform::runFor(1);
  EXPECT_EQ(std::string(navigation_->topViewController()->className()), "KVDayDetailVC");
}

}  // namespace
}  // namespace tarlin::test
