// The goal-reached observer on the signed-in world: its rows in the user's database,
// its items, the streaks over the synchronised week and its place among the band
// states' subscribers.
#include "activity/KVReachGoalObserver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "band/sync/BandLogic.h"
#include "banddata/KVBandDataModel.h"
#include "base/Calendar.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "foundation/KVUserInfo.h"
#include "foundation/ModelColumns.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "shell/UserStoreHooks.h"
#include "support/TestSupport.h"
#include "support/world/SignedInWorld.h"

namespace {

using StepRows = foundation::ModelStore<KVStepReachGoal>;

// A row of the step table as raw text, for dates the row class would never write.
class RawStepRow final : public foundation::DbObject {
 public:
  // RawStepRow borrows its database from KVStepReachGoal, so a saved raw row lands in the same
  // file that the observer's lookup reads.
  static std::string getTableName() { return "stepReachGoal"; }
  static std::string getPrimaryKey() { return "date"; }
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase() { return KVStepReachGoal::getUsingDatabase(); }
  static const std::vector<foundation::ModelColumn>& columns() {
    // Built on the first call and deliberately not deleted, so the returned reference stays valid
    // even while other statics are being destroyed at exit.
    static const auto* c = new std::vector<foundation::ModelColumn>{
        foundation::column("date", &RawStepRow::date), foundation::column("isReach", &RawStepRow::isReach)};
    return *c;
  }
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  // Kept as plain text rather than a date, so that a time such as "xx:yy" can be stored.
  std::optional<std::string> date;
  std::optional<bool> isReach;
};

// Drives the shared observer through the stored day rows, the goal handler and the virtual clock.
// The helpers change storage or time without calling the observer themselves, so a test decides
// when an update happens.
class KVReachGoalObserverTest : public tarlin::test::SignedInWorld {
 protected:
  // Takes the calendar day from the current clock and replaces the time of day alone, so calls
  // made after at() has moved the clock still name the same day.
  static base::Date today(int hour, int minute) {
    base::DateComponents c = base::Calendar::components(platform::Clock::current().now());
    c.hour = hour;
    c.minute = minute;
    c.second = 0;
    c.millisecond = 0;
    return base::Calendar::dateFromComponents(c).value();
  }
  static void at(int hour, int minute) { tarlin::test::virtualClock().setNow(today(hour, minute)); }

  // Loads the day's stored row, lets the caller change its band summary and saves it. The day must
  // already have a row with a summary. A failed ASSERT leaves this helper, not the calling test,
  // which then goes on with the data unedited.
  static void editDay(base::Date day, const std::function<void(KVBandSummary&)>& edit) {
    auto row = KVBandDataModel::modelOfDate(day);
    ASSERT_TRUE(row.ok() && row.value() && row.value()->summaryOfBand) << base::Calendar::format(day, "yyyy-MM-dd");
    edit(*row.value()->summaryOfBand);
    ASSERT_TRUE(row.value()->save().ok());
  }
  static void setTodaySteps(int64_t steps) {
    editDay(platform::Clock::current().now(), [steps](KVBandSummary& s) { s.stepTotalCount = steps; });
  }
  static std::vector<KVStepReachGoal> stepRows() { return StepRows::searchWithWhere({}, {{"date"}}).value(); }
  // The row must carry a date, because the optional is dereferenced without a check.
  static std::string text(const KVReachGoalRow& row) { return KVReachGoalRow::dateText(*row.date()); }

  static std::shared_ptr<KVReachGoalObserver> observer() { return KVReachGoalObserver::shareInstance(); }
};

TEST_F(KVReachGoalObserverTest, AGoalReachedRaisedAndReachedAgainKeepsOneRowAtTheLaterMinute) {
  // Start with no rows, so that the counts below show whether updates add rows or rewrite the one.
  ASSERT_TRUE(StepRows::deleteWithWhere({}).ok());
  setTodaySteps(5000);
  at(9, 12);
  // The goal store tells the observer of every stored goal.
  KVUserGoalHandler::updateStepGoalOnDate(5001, platform::Clock::current().now());
  EXPECT_FALSE(observer()->timeLineStepReachGoal()) << "one step short";
  ASSERT_EQ(stepRows().size(), 1u);
  EXPECT_FALSE(stepRows()[0].isReach()) << "the first update writes the unmet state";

  KVUserGoalHandler::updateStepGoalOnDate(5000, platform::Clock::current().now());
  ASSERT_TRUE(observer()->timeLineStepReachGoal()) << "steps equal to the goal count";
  // Times are minutes after midnight: 09:12 is 9 x 60 + 12 = 552.
  EXPECT_EQ(observer()->timeLineStepReachGoal()->timeStart, 552);
  EXPECT_EQ(observer()->timeLineStepReachGoal()->timeEnd, 0);

  // Raising the goal to 8000 with 5000 steps makes the state unmet again, and the item goes away.
  // The plain update at 11:30 then finds the same state as before.
  at(10, 0);
  KVUserGoalHandler::updateStepGoalOnDate(8000, platform::Clock::current().now());
  EXPECT_FALSE(observer()->timeLineStepReachGoal());
  at(11, 30);
  observer()->updateTimeLineStepReachGoalIfNeed();
  EXPECT_FALSE(observer()->timeLineStepReachGoal()) << "unchanged state, unchanged row";
  // 5000 steps are past a goal of 4000, so the state flips back at the current minute: 11 x 60 +
  // 30 = 690. The 09:12 of the first reach is not restored, and the single row is rewritten
  // instead of joined by another.
  KVUserGoalHandler::updateStepGoalOnDate(4000, platform::Clock::current().now());
  ASSERT_TRUE(observer()->timeLineStepReachGoal());
  EXPECT_EQ(observer()->timeLineStepReachGoal()->timeStart, 690);

  const auto rows = stepRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].isReach());
  EXPECT_EQ(text(rows[0]), base::Calendar::format(today(11, 30), "yyyy-MM-dd HH:mm"));

  // A later update in the same state keeps the row, and the item keeps its minute.
  at(15, 0);
  observer()->updateTimeLineStepReachGoalIfNeed();
  EXPECT_EQ(observer()->timeLineStepReachGoal()->timeStart, 690);
  EXPECT_EQ(text(stepRows()[0]), base::Calendar::format(today(11, 30), "yyyy-MM-dd HH:mm"));
}

TEST_F(KVReachGoalObserverTest, NoCaloriesNeverReachAndARowFromAnEarlierDayStaysAsItIs) {
  // Zero burnt calories must count as unmet. The update still writes a row saying so, which is why
  // the lookup below finds one although there is no item.
  editDay(platform::Clock::current().now(), [](KVBandSummary& s) { s.totalCalories = 0; });
  observer()->updateTimeLineBurnReachGoalIfNeed();
  EXPECT_FALSE(observer()->timeLineBurnReachGoal());
  auto burn = KVReachGoalObserver::burnReachGoalBeforeDate(platform::Clock::current().now());
  ASSERT_TRUE(burn);
  EXPECT_FALSE(burn->isReach());

  // Reached at yesterday's last update and again at today's first.
  ASSERT_TRUE(StepRows::deleteWithWhere({}).ok());
  KVStepReachGoal yesterday;
  // The time is set on today's date first and then moved back one day, giving yesterday at 21:40.
  yesterday.setDate(base::Calendar::dateByAddingDays(today(21, 40), -1));
  yesterday.setIsReach(true);
  ASSERT_TRUE(StepRows::saveToDB(yesterday).ok());
  // Steps equal to the goal count as reached, so the state matches yesterday's row and the update
  // has no change to record.
  setTodaySteps(KVUserGoalHandler::stepGoalOnDate(platform::Clock::current().now()));
  observer()->updateTimeLineStepReachGoalIfNeed();
  ASSERT_TRUE(observer()->timeLineStepReachGoal());
  EXPECT_EQ(observer()->timeLineStepReachGoal()->timeStart, 21 * 60 + 40) << "yesterday's time of day";
  // One row still dated yesterday shows that the update neither added a row for today nor moved
  // the old one.
  ASSERT_EQ(stepRows().size(), 1u);
  EXPECT_EQ(text(stepRows()[0]), KVReachGoalRow::dateText(*yesterday.date()));
}

TEST_F(KVReachGoalObserverTest, ARowWhoseDateCannotBeReadCountsAsNoRow) {
  ASSERT_TRUE(StepRows::deleteWithWhere({}).ok());
  at(9, 0);
  RawStepRow garbage;
  // Yesterday's day at the front makes the text sort before today's, so the lookup misses the row
  // because its time is unreadable and not because it lies later.
  garbage.date = base::Calendar::format(base::Calendar::dateByAddingDays(today(9, 0), -1), "yyyy-MM-dd") + " xx:yy";
  garbage.isReach = true;
  ASSERT_TRUE(foundation::ModelStore<RawStepRow>::saveToDB(garbage).ok());
  EXPECT_FALSE(KVReachGoalObserver::stepReachGoalBeforeDate(today(9, 0)));

  setTodaySteps(0);
  observer()->updateTimeLineStepReachGoalIfNeed();
  // The row was written at 09:00 and is found when asking for 09:00, so the bound of the lookup
  // includes the minute itself.
  auto fresh = KVReachGoalObserver::stepReachGoalBeforeDate(today(9, 0));
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->isReach());
  EXPECT_EQ(text(*fresh), base::Calendar::format(today(9, 0), "yyyy-MM-dd HH:mm"));

  struct Case {
    const char* text;
    bool readable;
  };
  // A readable text has exactly the form "yyyy-MM-dd HH:mm". Missing time, missing zero padding,
  // trailing seconds and an hour of 25 are each refused, and so is the empty text.
  for (const Case& c :
       {Case{"2026-03-02 09:05", true}, Case{"", false}, Case{"2026-03-02", false}, Case{"2026-03-02 25:00", false},
        Case{"2026-3-2 9:05", false}, Case{"2026-03-02 09:05:00", false}}) {
    EXPECT_EQ(KVReachGoalRow::dateFromText(c.text).has_value(), c.readable) << c.text;
  }
}

// The expected streak is one more than the run of past days above their goals, counted back from
// yesterday. With 10001 against 10000 and then 10000 against 10000 one past day counts, giving 2;
// a yesterday exactly at its goal gives 1, however good the day before was.
TEST_F(KVReachGoalObserverTest, StreaksCountPastDaysStrictlyAboveTheirStoredGoals) {
  const base::Date now = platform::Clock::current().now();
  auto day = [&](int back) { return base::Calendar::dateByAddingDays(now, -back); };
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, int64_t>> pastDays;  // (steps, goal), yesterday first
    uint64_t streak;
  };
  // The cases share one store and run in order, each overwriting the days it lists. Values left
  // over from an earlier case do no harm, because the first two cases stop at a day they set
  // themselves and the third sets all six past days.
  const std::vector<Case> cases = {
      {"yesterday above, the day before exactly at its goal", {{10001, 10000}, {10000, 10000}}, 2},
      {"yesterday exactly at its goal", {{10000, 10000}, {20000, 10000}}, 1},
      {"every stored day above: the week ends the count",
       {{9, 8}, {9, 8}, {9, 8}, {9, 8}, {9, 8}, {9, 8}},
       static_cast<uint64_t>(kDays)},
  };
  for (const Case& c : cases) {
    for (size_t k = 0; k < c.pastDays.size(); ++k) {
      // Index 0 is yesterday, so the entry at k belongs to the day k + 1 back.
      editDay(day(static_cast<int>(k) + 1), [&](KVBandSummary& s) {
        s.stepTotalCount = c.pastDays[k].first;
        s.stepGoal = c.pastDays[k].second;
        // Adding the same half to calories and goal keeps the order of the step figures, so one
        // expected streak serves both counts.
        s.totalCalories = static_cast<double>(c.pastDays[k].first) + 0.5;
        s.caloriesGoal = static_cast<double>(c.pastDays[k].second) + 0.5;
      });
    }
    EXPECT_EQ(observer()->continuousDaysStepReachGoal(), c.streak) << c.name;
    EXPECT_EQ(observer()->continuousDaysBurnReachGoal(), c.streak) << c.name;
  }
}

TEST_F(KVReachGoalObserverTest, RowsFollowTheSignedInUsersFileAndSignOutDropsTheItems) {
  const std::string first = KVUserInfo::defaultUserInfo()->getUserId();
  // One step against a goal of one is the smallest reached state, so the first user has both a row
  // and an item to lose.
  setTodaySteps(1);
  KVUserGoalHandler::updateStepGoalOnDate(1, platform::Clock::current().now());
  ASSERT_TRUE(observer()->timeLineStepReachGoal());
  ASSERT_TRUE(KVReachGoalObserver::stepReachGoalBeforeDate(platform::Clock::current().now())->isReach());

  // Signs in as another user. The folder is made before the user id changes, so that the database
  // file has a place to be created in.
  auto switchTo = [](const std::string& userId) {
    platform::Preferences::standard().setObjectForKey(userId, "TARLIN_USERINFO_SAVE_STR");
    std::filesystem::create_directories(platform::Files::documentsDirectory() + "/" + userId);
    KVUserInfo::defaultUserInfo()->updateUserId(userId);
  };
  switchTo("1000000777");
  EXPECT_FALSE(KVReachGoalObserver::stepReachGoalBeforeDate(platform::Clock::current().now()));
  EXPECT_TRUE(std::filesystem::exists(platform::Files::documentsDirectory() + "/1000000777/data.s3db"));
  // Going back finds the first user's row again, so the switch changed which file is read and
  // deleted nothing.
  switchTo(first);
  EXPECT_TRUE(KVReachGoalObserver::stepReachGoalBeforeDate(platform::Clock::current().now()));

  // After the hooks have run neither item may be left, or the next user would see the previous
  // user's times.
  shell::UserStoreHooks::shared().clearAll();
  EXPECT_FALSE(observer()->timeLineStepReachGoal());
  EXPECT_FALSE(observer()->timeLineBurnReachGoal());
}

TEST_F(KVReachGoalObserverTest, OnASuccessfulSyncTheObserverUpdatesBeforeALaterSubscriber) {
  ASSERT_TRUE(StepRows::deleteWithWhere({}).ok());
  setTodaySteps(0);
  // Settles the observer in the unmet state, so a reached item seen later can come from the signal
  // alone.
  observer()->updateTimeLineStepReachGoalIfNeed();
  ASSERT_FALSE(observer()->timeLineStepReachGoal());

  // The synchronisation brought today's steps past the goal.
  setTodaySteps(KVUserGoalHandler::stepGoalOnDate(platform::Clock::current().now()));
  // Declared before the subscription handle: locals are destroyed in reverse order, so the vector
  // outlives the handle of the subscriber that writes to it.
  std::vector<bool> seen;
  auto screen = BandLogic::shareInstance()->bandStateSignal().subscribeNext([&seen](const int64_t&) {
    seen.push_back(KVReachGoalObserver::shareInstance()->timeLineStepReachGoal() != nullptr);
  });
  // The steps are already past the goal in storage here. State 3 still shows no item, so storing
  // steps does not tell the observer; with state 5 the item must be there before this later
  // subscriber runs.
  BandLogic::shareInstance()->bandStateSignal().sendNext(3);
  BandLogic::shareInstance()->bandStateSignal().sendNext(5);
  EXPECT_EQ(seen, (std::vector<bool>{false, true})) << "state 3 changes nothing; 5 updates first";
}

}  // namespace
