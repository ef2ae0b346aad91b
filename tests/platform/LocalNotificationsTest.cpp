/*
 * Runs a simulated notification center against a test clock and checks what is listed, what fires
 * and what the application's delegate hears. Notifications get a fire date relative to the clock's
 * present time, and running the clock forward makes them due. What follows depends on the state of
 * the application: an active one hears a delivery at once, while one in the background hears it
 * when the delivery is opened. The center also keeps records of scheduled, cancelled and delivered
 * notifications, which most of the checks read.
 */
#include "platform/notifications/LocalNotifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::notifications;
using platform::ui::Application;
using Lines = std::vector<std::string>;

// Deliveries and changes of state go into one list, so the tests can check their order against
// each other.
struct HearingDelegate : platform::ui::ApplicationDelegate {
  Lines calls;
  void applicationDidReceiveLocalNotification(const base::json& userInfo) override {
    // The state is read during the call, because by the time a test looks at the list the
    // application may have moved on.
    const bool active = Application::sharedApplication().applicationState() == platform::ui::ApplicationState::active;
    calls.push_back(std::string(active ? "active " : "inactive ") + userInfo.dump());
  }
  void applicationWillEnterForeground() override { calls.push_back("foreground"); }
  void applicationDidBecomeActive() override { calls.push_back("active"); }
};

class LocalNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::sharedApplication().setDelegate(delegate_);
    // Clearing comes after the delegate is set, so each test starts from an empty list.
    calls().clear();
  }

  // The fire date is fixed when this is called, so after the clock has run the same number of
  // seconds means a later time.
  LocalNotification in(double seconds, int kind, uint64_t repeat = kCalendarUnitNone) {
    LocalNotification n;
    n.fireDate = platform::Clock::current().now().dateByAddingTimeInterval(seconds);
    n.repeatInterval = repeat;
    n.soundName = kDefaultSoundName;
    n.alertBody = "kind " + std::to_string(kind);
    n.userInfo = {{"kind", kind}};
    return n;
  }
  std::vector<int> listedKinds() const {
    std::vector<int> kinds;
    for (const auto& n : center_->scheduledLocalNotifications()) kinds.push_back(n.userInfo["kind"].get<int>());
    return kinds;
  }
  Lines& calls() { return delegate_->calls; }

  // Members are built in this order and destroyed in reverse, so the world is there before the
  // center and outlasts it.
  tarlin::test::UiWorld world_;
  std::shared_ptr<HearingDelegate> delegate_ = std::make_shared<HearingDelegate>();
  std::shared_ptr<SimulatedLocalNotificationCenter> center_ = SimulatedLocalNotificationCenter::create();
};

TEST_F(LocalNotificationsTest, TheListKeepsSchedulingOrderUntilCancelled) {
  const uint64_t first = center_->scheduleLocalNotification(in(60, 1));
  const uint64_t second = center_->scheduleLocalNotification(in(30, 2));
  center_->scheduleLocalNotification(in(90, 3));
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(listedKinds(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(center_->scheduledLocalNotifications()[1].alertBody, "kind 2");

  // The entry at index 1 is the second one scheduled although it would fire first, as the list is
  // not sorted by date.
  center_->cancelLocalNotification(center_->scheduledLocalNotifications()[1]);
  LocalNotification unknown;
  unknown.identifier = 999;
  // An identifier that was never scheduled is ignored and does not appear among the cancelled ones
  // below.
  center_->cancelLocalNotification(unknown);
  EXPECT_EQ(listedKinds(), (std::vector<int>{1, 3}));
  // After 45 seconds the cancelled one would have fired at 30, while the one due at 60 is still
  // waiting.
  platform::runFor(45);
  EXPECT_TRUE(center_->deliveries().empty()) << "a cancelled notification never fires";

  center_->cancelAllLocalNotifications();
  platform::runFor(100);
  EXPECT_TRUE(listedKinds().empty());
  EXPECT_TRUE(center_->deliveries().empty());
  // The single cancellation comes first, then the remaining two in scheduling order. The record of
  // scheduled notifications still holds three, since cancelling shortens just the current list.
  EXPECT_EQ(center_->cancelled(), (std::vector<uint64_t>{second, first, first + 2}));
  EXPECT_EQ(center_->scheduled().size(), 3u);
}

TEST_F(LocalNotificationsTest, ARepeatingNotificationStaysListedAfterItFires) {
  center_->scheduleLocalNotification(in(0.5, 1));
  center_->scheduleLocalNotification(in(0.5, 2, kCalendarUnitEra));
  center_->scheduleLocalNotification(in(0.5, 3, kCalendarUnitMinute));
  platform::runFor(0.4);
  EXPECT_TRUE(center_->deliveries().empty());
  // This brings the clock to the fire date itself, so a notification is due at that moment and not
  // some time after it.
  platform::runFor(0.1);
  ASSERT_EQ(center_->deliveries().size(), 3u);
  // The first has no repeat interval and leaves the list on firing.
  EXPECT_EQ(listedKinds(), (std::vector<int>{2, 3}));
  // The next minute's repeat falls due at 60.5 seconds, exactly where this run ends, so it fires
  // once.
  platform::runFor(60);
  ASSERT_EQ(center_->deliveries().size(), 4u) << "the one repeating by the minute fired again, the era one did not";
  EXPECT_EQ(center_->deliveries()[3].notification.userInfo["kind"], 3);
  EXPECT_EQ(listedKinds(), (std::vector<int>{2, 3}));
}

TEST_F(LocalNotificationsTest, ActiveApplicationsHearADeliveryAtOnceOthersWhenTheUserOpensIt) {
  auto& app = Application::sharedApplication();
  // The notice makes the application active and is itself heard by the delegate, which is the
  // first entry expected below.
  app.post(Application::Notice::didBecomeActive);
  center_->scheduleLocalNotification(in(1, 1));
  platform::runFor(1);
  EXPECT_EQ(calls(), (Lines{"active", "active {\"kind\":1}"}));
  EXPECT_FALSE(center_->open(0)) << "heard in the foreground, never shown";

  // The application leaves the foreground in two steps, and the list is cleared after them so that
  // what follows stands alone.
  app.post(Application::Notice::willResignActive);
  app.post(Application::Notice::didEnterBackground);
  calls().clear();
  center_->scheduleLocalNotification(in(1, 2));
  platform::runFor(1);
  ASSERT_EQ(center_->deliveries().size(), 2u);
  EXPECT_FALSE(center_->deliveries()[1].foreground);
  EXPECT_TRUE(calls().empty()) << "shown to the user only";
  EXPECT_TRUE(center_->open(1));
  // The delegate hears the notification between coming to the foreground and becoming active, so
  // it can tell an opened notification from one that arrived during use by the state.
  EXPECT_EQ(calls(), (Lines{"foreground", "inactive {\"kind\":2}", "active"}));
  // There are two deliveries, so index 7 names none and the call returns false.
  EXPECT_FALSE(center_->open(7));
}

TEST_F(LocalNotificationsTest, TheUserGrantsWhatWasAskedAndAllowed) {
  EXPECT_EQ(center_->currentUserNotificationSettings(), 0u);
  center_->setUserAllows(kNotificationTypeAlert | kNotificationTypeSound);
  center_->registerUserNotificationSettings(kNotificationTypeAlert | kNotificationTypeBadge);
  // Sound was allowed but not asked for and the badge was asked for but not allowed, so the alert
  // alone is in both. The record of requests keeps what was asked, not what was granted.
  EXPECT_EQ(center_->currentUserNotificationSettings(), kNotificationTypeAlert);
  EXPECT_EQ(center_->permissionRequests(), (std::vector<uint64_t>{kNotificationTypeAlert | kNotificationTypeBadge}));
}

TEST(LocalNotificationCenterTest, TheSharedCenterIsTheInstalledOne) {
  auto mine = SimulatedLocalNotificationCenter::create();
  LocalNotificationCenter::install(mine);
  EXPECT_EQ(&LocalNotificationCenter::shared(), mine.get());
  // The test still holds its own center, so its address cannot be reused and the comparison below
  // means something. Null also keeps it from staying installed for later tests.
  LocalNotificationCenter::install(nullptr);
  EXPECT_NE(&LocalNotificationCenter::shared(), mine.get());
}

}  // namespace
