/*
 * Checks the background refresh at three depths: the bare rules, fed with explicit times and
 * counts; single reminder calls, fed through the stored day or the band; and whole runs begun by
 * an application fetch or a band notice. A whole run opens a wait for the synchronisation's
 * outcome, which comes from the simulated band or is given directly with bandState. The results
 * are read back as the kinds of the listed notifications, the fetch's answer and the number of
 * open waits. Order matters: the clock is set first, then the trigger, then settle lets the wait
 * open before an outcome is given.
 */
#include "shell/KVBackgroundRefresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NotificationWorld.h"
#include "band/schedule/KVMainLogic.h"
#include "band/sync/BandLogic.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "blesim/SimulatedBand.h"
#include "ble/profile/BandGatt.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "cloud/user/KVUserInteractionHistory.h"
#include "devworld/DataWorld.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/audio/SimulatedAudio.h"
#include "platform/ble/SimulatedCentral.h"
#include "platform/ui/Application.h"

namespace tarlin::test {
namespace {

using platform::ui::Application;
using platform::ui::BackgroundFetchResult;
using Kinds = std::vector<int64_t>;

// Today (2026-03-02, Shanghai) at hh:mm:ss.
base::Date at(int hour, int minute, int second = 0) {
  // The day is taken from the current clock, so a later setNow to another day moves what this
  // returns. 08:30 is 8 * 3600 + 30 * 60 = 30,600 seconds after the start of the day.
  return base::Calendar::startOfDay(platform::Clock::current().now())
      .dateByAddingTimeInterval(hour * 3600.0 + minute * 60.0 + second);
}

BandBatteryInfo battery(int64_t level, int64_t status) {
  BandBatteryInfo b;
  b.setBatteryLevel(level);
  b.setBatteryStatus(status);
  b.setLastChargeDate(platform::Clock::current().now().dateByAddingTimeInterval(-86400));
  return b;
}

TEST(KVBackgroundRefreshRulesTest, GetUpAtAndEitherSideOfEachLimit) {
  struct Case {
    const char* name;
    base::Date now;
    int64_t steps;
    // Minutes after midnight: 420 is 07:00, so 08:30 (minute 510) lies 90 minutes after it.
    int64_t sleepStop;
    bool synced;
    bool raises;
  };
  // The rule needs all of these at once: a time strictly between 05:00 and 12:00, more than 30 and
  // fewer than 180 minutes since the sleep ended, more than 30 steps, and no foreground
  // synchronisation. Each failing row breaks one condition only. For 12:00 the sleep stop is 600
  // (10:00), 120 minutes before, so the clock limit alone rejects it. The stop of 2000 exceeds the
  // 1,440 minutes of a day.
  const Case cases[] = {
      {"08:30, 90 minutes after 07:00", at(8, 30), 40, 420, false, true},
      {"11:30, 270 minutes after", at(11, 30), 40, 420, false, false},
      {"exactly 30 minutes", at(7, 30), 40, 420, false, false},
      {"31 minutes", at(7, 31), 40, 420, false, true},
      {"179 minutes", at(9, 59), 40, 420, false, true},
      {"exactly 180 minutes", at(10, 0), 40, 420, false, false},
      {"exactly 30 steps", at(8, 30), 30, 420, false, false},
      {"31 steps", at(8, 30), 31, 420, false, true},
      {"synchronised in the foreground since", at(8, 30), 40, 420, true, false},
      {"05:00 itself", at(5, 0), 40, 240, false, false},
      {"a second after 05:00", at(5, 0, 1), 40, 240, false, true},
      {"a second before 12:00", at(11, 59, 59), 40, 600, false, true},
      {"12:00 itself", at(12, 0), 40, 600, false, false},
      {"no sleep today", at(8, 30), 40, KVBandSummary::kNoSleep, false, false},
      {"a sleep stop past the day", at(8, 30), 40, 2000, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KVBackgroundRefresh::getUpRuleHolds(c.now, c.steps, c.sleepStop, c.synced), c.raises) << c.name;
  }
}

TEST(KVBackgroundRefreshRulesTest, BatteryAtAndEitherSideOfEachLimit) {
  struct Case {
    std::optional<BandBatteryInfo> battery;
    std::optional<int64_t> type;
  };
  // Below 5 gives type 1, 5 to 15 gives type 2, and from 16 on there is no notice. Status 2
  // suppresses the notice at either level, while status 3 does not: (15, 3) still gives 2. The
  // types equal the notification kinds expected in the battery reminder test.
  const Case cases[] = {{std::nullopt, std::nullopt},
                        {battery(0, 0), 1},
                        {battery(4, 0), 1},
                        {battery(5, 0), 2},
                        {battery(15, 3), 2},
                        {battery(16, 0), std::nullopt},
                        {battery(4, 2), std::nullopt},
                        {battery(15, 2), std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(KVBackgroundRefresh::batteryNoticeType(c.battery), c.type)
        << (c.battery ? c.battery->description() : "no record");
  }
}

TEST(KVBackgroundRefreshRulesTest, SleepPreventerAtAndEitherSideOfEachLimit) {
  struct Case {
    const char* name;
    base::Date now;
    bool getUpRegistered;
    int64_t steps;
    bool needed;
  };
  // Either of two conditions is enough: steps strictly between 8,000 and 10,000, or a time
  // strictly between 05:00 and 11:00 with the get-up notice not yet registered. The 14:00 rows lie
  // outside the morning window, so their steps alone decide; the morning rows have 0 steps, so
  // only the clock and the registration count.
  const Case cases[] = {
      {"14:00, 9,000 steps", at(14, 0), true, 9000, true},
      {"14:00, 10,000 steps", at(14, 0), true, 10000, false},
      {"06:00 before the get-up notice", at(6, 0), false, 0, true},
      {"06:00 after it", at(6, 0), true, 0, false},
      {"05:00 itself", at(5, 0), false, 0, false},
      {"10:59:59", at(10, 59, 59), false, 0, true},
      {"11:00 itself", at(11, 0), false, 0, false},
      {"8,000 steps", at(14, 0), true, 8000, false},
      {"8,001 steps", at(14, 0), true, 8001, true},
      {"9,999 steps", at(14, 0), true, 9999, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KVBackgroundRefresh::sleepPreventerRuleHolds(c.now, c.getUpRegistered, c.steps), c.needed) << c.name;
  }
  EXPECT_EQ(KVBackgroundRefresh::getCustomDateWithHour(5), at(5, 0));
  EXPECT_EQ(KVBackgroundRefresh::getCustomDateWithHour(0), at(0, 0));
}

class KVBackgroundRefreshTest : public NotificationWorld {
 protected:
  std::shared_ptr<KVBackgroundRefresh> refresh() { return KVBackgroundRefresh::shareInstance(); }
  // Today's stored steps replaced, as a synchronisation would leave them.
  static void setStepsToday(int64_t steps) {
    // Today's row must already exist with a summary. Only the step total is changed, so the sleep
    // figures that the get-up reminder also reads stay as they were.
    auto day = KVBandDataModel::modelOfDate(base::Calendar::startOfDay(platform::Clock::current().now()));
    ASSERT_TRUE(day.ok() && day.value() && day.value()->summaryOfBand);
    KVBandDataModel row = *day.value();
    row.summaryOfBand->stepTotalCount = steps;
    ASSERT_TRUE(row.save().ok());
  }
  // A fetch through the application's delegate; its answers.
  size_t fetch() { return Application::sharedApplication().performFetch(); }
  // Fetch numbers start at 1, hence the minus one. An empty answer means that the fetch has not
  // been completed yet.
  static std::optional<BackgroundFetchResult> answer(size_t fetch) {
    return Application::sharedApplication().fetchResults().at(fetch - 1);
  }
  void settle(double seconds = 1) { platform::runFor(seconds); }
};

TEST_F(KVBackgroundRefreshTest, AFetchWhoseSynchronisationSucceedsRaisesTheRemindersInOrder) {
  ASSERT_TRUE(walkUntilAndSynchronise(at(9, 30)));
  // 90 * 112 is 10,080, just over the 10,000-step limit. Together with the goal check below, this
  // makes both step reminders due before the fetch starts.
  ASSERT_EQ(KVBandDataManager::shared()->stepsToday(), 90 * 112);
  ASSERT_LT(KVUserGoalHandler::stepGoalOnDate(at(9, 30)), 90 * 112);
  // Past the scheduler's pause, the step asks the band again.
  setNow(at(9, 36));
  const size_t first = fetch();
  EXPECT_EQ(answer(first), std::nullopt) << "waiting for the outcome";
  // Stays under the 25 seconds after which a fetch is given up, so the answer must come from the
  // synchronisation.
  settle(20);
  EXPECT_EQ(answer(first), BackgroundFetchResult::newData);
  // 10,000 steps, the goal, got up (156 minutes after the 07:00 end of the night).
  EXPECT_EQ(listedKinds(), (Kinds{5, 4, 3}));
  std::vector<std::string> events;
  for (const auto& e : platform::analytics::UsageAnalytics::shared()->events()) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It keeps other usage events out of the comparison.
    if (e.name.rfind("bgPhone", 0) == 0) events.push_back(e.name);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"bgPhoneSyncStart", "bgPhone2BandSyncSuccess"}));
  // Inside the pause the step asks nothing: no data, at once.
  const size_t second = fetch();
  EXPECT_EQ(answer(second), BackgroundFetchResult::noData);
  // Runs past the 25-second limit, so a timeout left over from either fetch would answer a second
  // time and appear among the faults.
  settle(30);
  EXPECT_TRUE(Application::sharedApplication().fetchFaults().empty());
  EXPECT_EQ(refresh()->openWaits(), 0u);
}

TEST_F(KVBackgroundRefreshTest, AFailedSynchronisationIsReportedOnceAndNothingLater) {
  auto audio = platform::audio::SimulatedAudioSystem::create();
  platform::audio::AudioSystem::install(audio);
  // At 14:00 with no steps nothing keeps the application awake: a state of the fetch stops the preventer.
  setNow(at(14, 0));
  // The simulated audio has to be installed before this call, because the preventer plays through
  // the installed system.
  refresh()->startSleepPreventer();
  ASSERT_TRUE(refresh()->sleepPreventerIsPlaying());
  const size_t f = fetch();
  bandState(kBandStateSyncFailed);
  EXPECT_EQ(answer(f), BackgroundFetchResult::failed);
  EXPECT_FALSE(refresh()->sleepPreventerIsPlaying());
  platform::audio::AudioSystem::install(nullptr);
  // A success arriving after the failure must find no wait left: the answer stays failed and no
  // reminder is listed.
  bandState(kBandStateSyncSucceeded);
  settle(30);
  EXPECT_EQ(answer(f), BackgroundFetchResult::failed);
  EXPECT_TRUE(Application::sharedApplication().fetchFaults().empty()) << "answered exactly once";
  EXPECT_TRUE(listedKinds().empty());
}

TEST_F(KVBackgroundRefreshTest, AFetchWithoutOutcomeIsAnsweredFailedAfter25Seconds) {
  setNow(at(9, 0));
  // Out of range: the controller keeps trying to connect, and no synchronisation ends.
  world().central()->removePeripheral(world().band());
  // Lets the loss of the band be noticed before the fetch begins.
  settle(1);
  const size_t f = fetch();
  // 24.9 and then 0.1 seconds bracket the limit: still unanswered just before 25 seconds, failed
  // once they are reached. The further minute below would expose a second answer.
  settle(24.9);
  EXPECT_EQ(answer(f), std::nullopt);
  settle(0.1);
  EXPECT_EQ(answer(f), BackgroundFetchResult::failed);
  EXPECT_EQ(refresh()->openWaits(), 0u);
  settle(60);
  EXPECT_TRUE(Application::sharedApplication().fetchFaults().empty());
}

TEST_F(KVBackgroundRefreshTest, WithBluetoothOffTheReminderComesThenTheFetchFails) {
  setNow(at(9, 0));
  world().central()->setState(platform::ble::ManagerState::poweredOff);
  settle(1);
  const size_t f = fetch();
  // Long enough for both the wait for the call confirmation and the fetch's own 25 seconds to run
  // out.
  settle(29);
  EXPECT_EQ(listedKinds(), Kinds{7}) << "the band cannot confirm the call subscription";
  EXPECT_EQ(answer(f), BackgroundFetchResult::failed);
  EXPECT_TRUE(Application::sharedApplication().fetchFaults().empty());
}

// The wait for the band's confirmation runs on "queue.band": on the main
// thread it would be refused, and the call reminder could never be raised.
TEST_F(KVBackgroundRefreshTest, TheBluetoothReminderWaitsForTheCallConfirmationOffTheMainThread) {
  refresh()->pushBluetoothNotifyIfNeed();
  // Gives the wait time to begin, so the confirmation arrives while it is being awaited.
  settle(0.5);
  ASSERT_TRUE(world().band()->sendNotice(25));  // the phone-call subscription confirmed
  settle(11);
  // Kind 8 here, against 7 in the switched-off test: the confirmed call subscription decides which
  // of the two is raised.
  EXPECT_EQ(listedKinds(), Kinds{8});
}

TEST_F(KVBackgroundRefreshTest, TheBatteryReminderFollowsTheBandsRecord) {
  struct Case {
    int64_t level;
    int64_t status;
    Kinds listed;
  };
  const Case cases[] = {{4, 0, {1}}, {15, 0, {2}}, {16, 0, {}}, {4, 2, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Without this, the notifications of the previous row would still be listed and spoil the
    // comparison.
    center_->cancelAllLocalNotifications();
    world().band()->setBattery(battery(c.level, c.status));
    refresh()->pushBatteryNotifyIfNeed();
    settle(5);
    EXPECT_EQ(listedKinds(), c.listed);
  }
}

TEST_F(KVBackgroundRefreshTest, StepAndGoalRemindersAtTheirLimits) {
  const int64_t goal = KVUserGoalHandler::stepGoalOnDate(platform::Clock::current().now());
  struct Case {
    int64_t steps;
    Kinds afterTenThousand;
    Kinds afterGoal;
  };
  // Both limits are strict: 10,000 steps or exactly the goal raise nothing of their own. The
  // second list is cumulative, since nothing is cancelled between the two calls: 10,001 steps give
  // 5, then 5 and 4. The first row also relies on a goal below 10,000.
  const Case cases[] = {{10000, {}, {4}}, {10001, {5}, {5, 4}}, {goal, {}, {}}, {goal + 1, {}, {4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    center_->cancelAllLocalNotifications();
    setStepsToday(c.steps);
    refresh()->push10000stepsNotifyIfNeed();
    EXPECT_EQ(listedKinds(), c.afterTenThousand);
    refresh()->pushReachGoalNotifyIfNeed();
    EXPECT_EQ(listedKinds(), c.afterGoal);
  }
}

TEST_F(KVBackgroundRefreshTest, TheGetUpReminderReadsTodaysSummaryAndTheForegroundMark) {
  // 40 is above the 30-step limit, so the time and the foreground mark decide the checks that
  // follow.
  setStepsToday(40);
  setNow(at(11, 30));
  refresh()->pushGetUpNotifyIfNeed();
  EXPECT_TRUE(listedKinds().empty()) << "270 minutes since the sleep ended";
  setNow(at(8, 30));
  // The key is the sleep stop in minutes as text, so the mark belongs to the night that ended at
  // 07:00.
  KVUserInteractionHistory::shareInstance().setBoolForKey(true, "420");
  refresh()->pushGetUpNotifyIfNeed();
  EXPECT_TRUE(listedKinds().empty()) << "synchronised in the foreground since";
  KVUserInteractionHistory::shareInstance().setBoolForKey(false, "420");
  refresh()->pushGetUpNotifyIfNeed();
  refresh()->pushGetUpNotifyIfNeed();
  EXPECT_EQ(listedKinds(), Kinds{3}) << "once for the day";

  // A day without a record or without a summary raises nothing.
  center_->cancelAllLocalNotifications();
  // The next day has no stored row at this point, which is the first of the two empty cases.
  setNow(base::Calendar::dateByAddingDays(at(8, 30), 1));
  refresh()->pushGetUpNotifyIfNeed();
  // Built from a date alone, this row exists but carries no summary, which is the second case.
  KVBandDataModel bare(base::Calendar::startOfDay(platform::Clock::current().now()));
  ASSERT_TRUE(bare.save().ok());
  refresh()->pushGetUpNotifyIfNeed();
  EXPECT_TRUE(listedKinds().empty());
}

// Each band notice as its own synchronisation outcome (the scheduler's pause
// holds the request, so the test gives the outcome).
TEST_F(KVBackgroundRefreshTest, EachNoticeRaisesItsRemindersAfterASuccessfulSynchronisation) {
  ASSERT_TRUE(walkUntilAndSynchronise(at(8, 30)));
  setStepsToday(10001);
  const auto ff03 = BandGatt::kNotify;
  const auto other = platform::ble::Uuid::fromShort(0xFF06);
  struct Case {
    const char* name;
    base::Bytes value;
    platform::ble::Uuid uuid;
    Kinds listed;
  };
  // Only a value of exactly one byte on the notify characteristic counts. Code 0x05 lists the goal
  // before the 10,000 steps, the reverse of the order after a fetch. Kind 5 is expected in two
  // rows, which works because the notifications are cancelled before each one.
  const std::vector<Case> cases = {
      {"0x21 got up", {0x21}, ff03, {3}},
      {"0x22 10,000 steps", {0x22}, ff03, {5}},
      {"0x05 the goal, then 10,000 steps", {0x05}, ff03, {4, 5}},
      {"two bytes", {0x22, 0x01}, ff03, {}},
      {"empty", {}, ff03, {}},
      {"another characteristic", {0x22}, other, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    center_->cancelAllLocalNotifications();
    refresh()->receiveNotifyValueByUUID(c.value, c.uuid);
    // The wait must be open before the outcome is given, or the success would reach nobody.
    settle(0.1);
    bandState(kBandStateSyncSucceeded);
    EXPECT_EQ(listedKinds(), c.listed);
    EXPECT_EQ(refresh()->openWaits(), 0u);
  }
}

TEST_F(KVBackgroundRefreshTest, TheBandsNoticeTravelsFromTheBandRoomToTheReminders) {
  ASSERT_TRUE(walkUntilAndSynchronise(at(9, 30)));
  setNow(at(9, 36));  // past the pause: the notice synchronises
  ASSERT_TRUE(world().band()->sendNotice(0x22));
  settle(20);
  // The 10,080 steps may exceed the goal too, but this notice raises only its own kind.
  EXPECT_EQ(listedKinds(), Kinds{5});
  // A second 0x22 the same day schedules nothing.
  setNow(at(9, 42));
  ASSERT_TRUE(world().band()->sendNotice(0x22));
  settle(20);
  EXPECT_EQ(center_->scheduled().size(), 1u);
}

TEST_F(KVBackgroundRefreshTest, FailuresRetryTwoSecondsLaterAndTheFourthStopsThePreventer) {
  auto audio = platform::audio::SimulatedAudioSystem::create();
  platform::audio::AudioSystem::install(audio);
  setNow(at(14, 0));
  refresh()->startSleepPreventer();
  ASSERT_TRUE(refresh()->sleepPreventerIsPlaying());
  EXPECT_EQ(KVMainLogic::shareInstance()->runTimerInterval(), KVMainLogic::kBackgroundRunInterval);

  refresh()->receiveNotifyValueByUUID({0x22}, BandGatt::kNotify);
  settle(0.1);
  // On the notice path failures are counted, and the preventer survives the first three, whereas
  // in the failed-fetch test one failure stops it. The fifth round shows that retries go on after
  // the preventer has stopped.
  for (uint64_t failure = 1; failure <= 5; ++failure) {
    SCOPED_TRACE(failure);
    ASSERT_EQ(refresh()->openWaits(), 1u);
    bandState(kBandStateSyncFailed);
    EXPECT_EQ(refresh()->tryTimes(), failure);
    EXPECT_EQ(refresh()->openWaits(), 0u);
    // 1.9 and then 0.1 seconds bracket the two-second delay, so a retry that comes early or late
    // is caught.
    settle(1.9);
    EXPECT_EQ(refresh()->openWaits(), 0u) << "not yet retried";
    settle(0.1);
    EXPECT_EQ(refresh()->openWaits(), 1u) << "retried 2 s later";
    EXPECT_EQ(refresh()->sleepPreventerIsPlaying(), failure < 4);
  }
  EXPECT_EQ(audio->loopEvents().front().rfind("start ", 0), 0u);
  EXPECT_EQ(audio->loopEvents().back().rfind("stop ", 0), 0u);
  refresh()->startSleepPreventer();
  // The retry after the fifth failure has left a wait open, and this success is delivered to it.
  bandState(kBandStateSyncSucceeded);
  EXPECT_FALSE(refresh()->sleepPreventerIsPlaying()) << "a success stops it too";
  platform::audio::AudioSystem::install(nullptr);
}

}  // namespace
}  // namespace tarlin::test
