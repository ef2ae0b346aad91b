/*
 * Checks when a local notification is scheduled, what it contains and which text it shows. A
 * request goes through the register, which looks for an earlier notification of the same kind on
 * the center's list and then schedules a new one or does nothing. The tests read that list through
 * listedKinds() and the requests made through scheduled(). The clock is the test's own, so fire
 * times can be compared exactly and a change of day is a single step.
 */
#include "shell/KVLocalNotificationRegister.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "NotificationWorld.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "foundation/MinuteStrings.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/notifications/LocalNotifications.h"

namespace tarlin::test {
namespace {

using platform::notifications::LocalNotification;

class KVLocalNotificationRegisterTest : public NotificationWorld {
 protected:
  KVLocalNotificationRegister& notices() { return KVLocalNotificationRegister::shareInstance(); }
  // Uses the short date form in which the day is stored in the user information, so it differs
  // from today() only in the day.
  static std::string yesterday() {
    return base::Calendar::shortDateString(base::Calendar::dateByAddingDays(platform::Clock::current().now(), -1));
  }
};

TEST_F(KVLocalNotificationRegisterTest, AtMostOneOfAKindPerUserAndDay) {
  // The count selects the rule. With 2, an earlier notification blocks only if user and day both
  // match. With 1, any listed notification of the kind blocks: one of kind 9 for user 77 from
  // yesterday is enough.
  struct Case {
    const char* name;
    std::function<base::json()> earlier;  // a notification already listed, or null
    int64_t type;
    int64_t count;
    bool schedules;
    std::vector<int64_t> listedAfter;
  };
  const Case cases[] = {
      {"count 2, the same user today", [] { return userInfo(5, userId(), today()); }, 5, 2, false, {5}},
      {"count 2, the same user yesterday: cancelled and scheduled anew",
       [] { return userInfo(5, userId(), yesterday()); },
       5,
       2,
       true,
       {5}},
      {"count 2, another user today: both stay", [] { return userInfo(5, "77", today()); }, 5, 2, true, {5, 5}},
      {"count 2, another kind today", [] { return userInfo(4, userId(), today()); }, 5, 2, true, {4, 5}},
      {"count 2, the user stored as null", [] { return userInfo(5, std::nullopt, today()); }, 5, 2, true, {5, 5}},
      {"count 1, another user yesterday", [] { return userInfo(9, "77", yesterday()); }, 9, 1, false, {9}},
      {"count 1, nothing listed", nullptr, 9, 1, true, {9}},
      {"count 2, nothing listed", nullptr, 1, 2, true, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    center_->cancelAllLocalNotifications();
    // The earlier notification goes straight to the center, past the register's own check, so it
    // can carry another user or another day.
    if (c.earlier) scheduleRaw(c.earlier());
    const size_t before = center_->scheduled().size();
    notices().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(c.type, c.count);
    // scheduled() keeps counting requests while the list may shrink. In the "yesterday" case it
    // goes from 1 to 2, although the list still holds a single 5 because the old one was
    // cancelled.
    EXPECT_EQ(center_->scheduled().size() - before, c.schedules ? 1u : 0u);
    EXPECT_EQ(listedKinds(), c.listedAfter);
    if (c.schedules) {
      // The newest notification is last on the list, so this is the one just requested and not the
      // earlier one.
      const base::json info = center_->scheduledLocalNotifications().back().userInfo;
      EXPECT_EQ(info[KVLocalNotificationCommon::kUserIdKey], userId());
      EXPECT_EQ(info[KVLocalNotificationCommon::kDateKey], today());
    }
  }
  // A second request of the day, as the raisers make it, schedules nothing more.
  center_->cancelAllLocalNotifications();
  notices().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(3, 2);
  notices().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(3, 2);
  EXPECT_EQ(listedKinds(), std::vector<int64_t>{3});
  EXPECT_TRUE(notices().localNotificationDidRegisterdWithTypeWithLifeCycleRemindTimes(3, 2));
  // The next day it no longer counts, and the old one goes.
  setNow(base::Calendar::dateByAddingDays(platform::Clock::current().now(), 1));
  // No new request is made on the second day. The list is empty after the question alone, so
  // asking also removes the outdated notification; it is more than a read.
  EXPECT_FALSE(notices().localNotificationDidRegisterdWithTypeWithLifeCycleRemindTimes(3, 2));
  EXPECT_TRUE(listedKinds().empty());
}

TEST_F(KVLocalNotificationRegisterTest, ANotificationFiresHalfASecondLaterAndStaysListed) {
  // Taken before the request. The fire date is compared for equality, which holds because the test
  // clock does not move on by itself.
  const base::Date asked = platform::Clock::current().now();
  notices().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(5, 2);
  ASSERT_EQ(center_->scheduledLocalNotifications().size(), 1u);
  const LocalNotification n = center_->scheduledLocalNotifications()[0];
  EXPECT_EQ(n.fireDate, asked.dateByAddingTimeInterval(0.5));
  EXPECT_EQ(n.timeZone, "Asia/Shanghai");
  // A repeating notification stays on the system's scheduled list after it has fired, and that
  // list is what the once-a-day check reads. Without the repeat it would drop off and could be
  // raised again the same day.
  EXPECT_EQ(n.repeatInterval, platform::notifications::kCalendarUnitEra);
  EXPECT_EQ(n.soundName, platform::notifications::kDefaultSoundName);
  EXPECT_EQ(n.applicationIconBadgeNumber, 0);
  EXPECT_EQ(n.alertBody, "10,000 steps today. Great walking!");
  // The whole object is compared, so an extra key would fail too. The kind is stored as a number,
  // the user and the day as text.
  EXPECT_EQ(n.userInfo, (base::json{{"localNotificationUserId", userId()},
                                    {"localNotificationDate", "3/2/26"},
                                    {"localNotificationTypeKey", 5}}));
  platform::runFor(0.5);
  ASSERT_EQ(center_->deliveries().size(), 1u);
  EXPECT_EQ(listedKinds(), std::vector<int64_t>{5}) << "repeating by era, it still counts";
  // Asked again after the delivery: the fired notification still blocks, and the number of
  // requests stays at one.
  notices().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(5, 2);
  EXPECT_EQ(center_->scheduled().size(), 1u);
}

TEST_F(KVLocalNotificationRegisterTest, RaisersOnOtherQueuesAreHeardOnTheMainQueue) {
  platform::Event done;
  // The block refers to locals of the test, so the test must wait for the event before it goes on.
  platform::globalAsync([&] {
    notices().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(1, 2);
    done.set();
  });
  ASSERT_TRUE(done.waitFor(5));
  // The waiting thread is the main one and has not run its queue yet, so the request is still
  // pending. Only runUntilIdle() lets it reach the list.
  EXPECT_TRUE(listedKinds().empty());
  platform::runUntilIdle();
  EXPECT_EQ(listedKinds(), std::vector<int64_t>{1});
}

TEST_F(KVLocalNotificationRegisterTest, EachKindHasItsText) {
  // Kinds 3 and 4 are left out because their texts are filled in with figures; they are checked
  // further down.
  const std::vector<std::pair<int64_t, std::string>> keys = {{1, "PowerLessThanFive"},
                                                             {2, "PowerLessThanFifteen"},
                                                             {5, "StepsAchieveTenKilometers"},
                                                             {6, "BackgroundRefreshClosed"},
                                                             {7, "BluetoothClosedAndNotOpenRemind"},
                                                             {8, "BluetoothClosedAndOpenRemind"},
                                                             {9, "ApplicationTerminate"},
                                                             {10, "FallAsleep"}};
  for (const auto& [type, key] : keys) {
    auto body = notices().localNotificationAlertBodyWithType(type);
    ASSERT_TRUE(body) << type;
    EXPECT_EQ(*body, base::localized(key, "Localizable")) << type;
    // If the lookup gave back the key for a missing entry, the comparison above would still pass.
    // This line rules that out.
    EXPECT_NE(*body, key) << "a text of the table, not its key";
  }
  // The values just outside 1 to 10, and a negative one, give no text at all and not an empty one.
  for (int64_t type : {0, 11, -1}) EXPECT_EQ(notices().localNotificationAlertBodyWithType(type), std::nullopt);

  // Monday; the world's night: 420 minutes, 180 of them deep; no steps yet today.
  EXPECT_EQ(notices().localNotificationWeekDayWithNowDate(), "Monday");
  EXPECT_EQ(notices().localNotificationAlertBodyWithType(3), "Good morning! Monday - last night you slept " +
                                                                 hourMinuteStringFromMinutes(420) + ", deep sleep " +
                                                                 hourMinuteStringFromMinutes(180) + ".");
  EXPECT_EQ(notices().localNotificationAlertBodyWithType(4), "Goal reached: 0 steps today. Well done!");
  // The form changes at one hour: 59 minutes are written as minutes only, 60 as hours and minutes.
  EXPECT_EQ(KVLocalNotificationRegister::lastNightSleepTime(59), minuteStringFromMinutes(59));
  EXPECT_EQ(KVLocalNotificationRegister::lastNightSleepTime(60), hourMinuteStringFromMinutes(60));
  // Shows that the two forms differ at 60; if they were the same, the line above could not tell
  // which one was used.
  EXPECT_NE(minuteStringFromMinutes(60), hourMinuteStringFromMinutes(60));
}

}  // namespace
}  // namespace tarlin::test
