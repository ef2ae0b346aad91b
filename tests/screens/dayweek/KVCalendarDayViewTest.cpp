// The calendars' goal rings: the ring's drawing, the day cell's number, dot
// and ring, and the progress cache behind them (values, today's live ring,
// weeks, calendars held weakly and reloaded on the main queue, sign-out).
#include "screens/dayweek/KVCalendarDayView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "banddata/KVBandDataModel.h"
#include "banddata/KVDayGoalSource.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/Label.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/calendar/CalendarContentView.h"
#include "platform/ui/calendar/CalendarManager.h"
#include "screens/dayweek/KVCalendarDayProgressCache.h"
#include "shell/UserStoreHooks.h"
#include "support/ui/ScreenWorld.h"
#include "ui/style/UIColorExtension.h"

namespace {

using base::Calendar;
using base::Date;
using platform::ui::Color;
using tarlin::test::ScreenWorld;

// Half of the 23-point frame less the 1-point line, (23 - 1) / 2, so the whole stroke stays inside
// the frame.
constexpr double kRadius = 11;

Date today() { return Calendar::startOfDay(platform::Clock::current().now()); }

// The same step goal every day.
class FixedStepGoal : public KVDayGoalSource {
 public:
  explicit FixedStepGoal(int64_t goal) : goal_(goal) {}
  int64_t stepGoalOnDate(Date) override { return goal_; }
  int64_t consumptionGoalOnDate(Date) override { return 2000; }
  // The date is ignored: a new goal holds for every day at once, past days included.
  void updateStepGoalOnDate(int64_t goal, Date) override { goal_ = goal; }

 private:
  int64_t goal_;
};

// A band record holding nothing but a step total, moved to the start of its day. The summary has
// to be set before the count can be written through it.
KVBandDataModel day(Date date, int64_t steps) {
  KVBandDataModel row(Calendar::startOfDay(date));
  row.summaryOfBand = KVBandSummary{};
  row.summaryOfBand->stepTotalCount = steps;
  return row;
}

// Counts the day views a calendar prepares.
class Counting : public platform::ui::CalendarDelegate {
 public:
  int prepared = 0;
  void calendarPrepareDayView(platform::ui::CalendarManager&, platform::ui::CalendarDayView&) override { ++prepared; }
};

TEST(KVCalendarCircleViewTest, TheArcRunsClockwiseFromTheTopOverItsShareOfTheCircle) {
  ScreenWorld world;
  auto ring = KVCalendarCircleView::create();
  EXPECT_EQ(ring->frameWidth(), 23);
  EXPECT_EQ(ring->trackLayer()->lineWidth(), 1);
  EXPECT_EQ(ring->progressLayer()->lineWidth(), 1);
  EXPECT_EQ(ring->trackLayer()->strokeColor(), Color::fromWhite(0, 0.12));
  EXPECT_EQ(ring->progressLayer()->strokeColor(), UIColorExtension::colorWithHEXStr("F86D39"));
  EXPECT_FALSE(ring->trackLayer()->fillColor() || ring->progressLayer()->fillColor());
  EXPECT_EQ(ring->progressLayer()->lineCap(), platform::graphics::LineCap::square);
  // Lengths of flattened curves: within a hundredth of a point.
  EXPECT_NEAR(ring->trackLayer()->path().length(), 2 * std::numbers::pi * kRadius, 0.01);
  // The path runs along the middle of the line, half a point in from the frame's edge, hence 0.5
  // and a side of 22 rather than 23.
  EXPECT_EQ(ring->trackLayer()->path().bounds(), (platform::ui::Rect{{0.5, 0.5}, {22, 22}}));

  struct Case {
    float progress;
    double share;
  };
  // Progress outside 0 to 1 is clamped and NaN draws nothing. The full circle is about 69.12
  // points long, so 0.25 gives an arc of about 17.28.
  const Case cases[] = {
      {0, 0}, {0.25f, 0.25}, {0.4f, 0.4}, {1, 1}, {1.5f, 1}, {-0.3f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    ring->setProgress(c.progress);
    const platform::graphics::Path& arc = ring->progressLayer()->path();
    EXPECT_NEAR(arc.length(), c.share * 2 * std::numbers::pi * kRadius, 0.01);
    // An arc of no length may hold no elements, and front() needs at least one.
    if (c.share == 0) continue;
    EXPECT_EQ(arc.elements().front().points[0], (platform::ui::Point{11.5, 0.5})) << "from the top";
  }
  // The end point settles the direction: from the top, a clockwise quarter ends at 11.5 + 11 =
  // 22.5 on the right, while the other way round would end at 0.5 on the left.
  ring->setProgress(0.25f);
  ASSERT_TRUE(ring->progressLayer()->path().currentPoint());
  EXPECT_NEAR(ring->progressLayer()->path().currentPoint()->x, 22.5, 1e-9) << "a quarter ends on the right";
  EXPECT_NEAR(ring->progressLayer()->path().currentPoint()->y, 11.5, 1e-9);
}

TEST(KVCalendarDayViewTest, NumbersDotAndRingOfADay) {
  ScreenWorld world;
  auto view = KVCalendarDayView::create();
  // One seventh of a 375-point screen, the width of a day in a week row.
  view->setFrame({{0, 0}, {375.0 / 7, 45}});
  for (int number : {1, 9, 10, 31}) {
    view->setDate(*Calendar::dateFromComponents({2026, 3, number, 12, 0, 0, 0, 0}));
    EXPECT_EQ(view->textLabel->text(), std::to_string(number)) << "no leading zero below 10";
  }
  view->layoutIfNeeded();
  // A ninth of the cell's height, here 5. The dot's centre is then at 22.5 + 12.5 + 5 = 40, so it
  // spans 37.5 to 42.5, below the ring, which ends at 34.
  const double dot = std::round(45.0 / 9);
  EXPECT_EQ(view->dotView->frame().size, (platform::ui::Size{dot, dot}));
  EXPECT_EQ(view->dotView->center(), (platform::ui::Point{375.0 / 14, 22.5 + 2.5 * dot + 5}));
  EXPECT_EQ(view->dotView->layer()->cornerRadius(), dot / 2);
  // The 23-point circle is centred in the cell: (45 - 23) / 2 = 11 from the top, and 11.5 to the
  // left of the middle.
  EXPECT_EQ(view->bgcircleView->frame(), (platform::ui::Rect{{375.0 / 14 - 11.5, 11}, {23, 23}}));
  EXPECT_EQ(view->bgcircleView->layer()->cornerRadius(), 11.5);
  EXPECT_EQ(view->circleView->frame(), view->bgcircleView->frame());
  EXPECT_EQ(view->textLabel->frame(), view->bounds());
  EXPECT_TRUE(view->bgcircleView->isHidden() && view->dotView->isHidden());
  EXPECT_EQ(view->subviews().back(), view->circleView) << "the ring on top";
}

TEST(KVCalendarDayProgressCacheTest, ProgressIsStepsOverTheGoalUncappedAndTheRingCapsIt) {
  ScreenWorld world;
  auto cache = KVCalendarDayProgressCache::shared();
  KVDayGoalSource::registerSource(std::make_shared<FixedStepGoal>(10000));
  const Date yesterday = Calendar::dateByAddingDays(today(), -1);
  const Date before = Calendar::dateByAddingDays(today(), -2);
  // A null record must be accepted and change nothing.
  cache->cacheProgress(nullptr);
  const KVBandDataModel over = day(yesterday, 15000);
  cache->cacheProgress(&over);
  EXPECT_EQ(cache->progressOnDay(yesterday), 1.5f);
  // An hour into the day still finds the entry, as lookups go by day and not by exact time.
  EXPECT_EQ(cache->ringProgressOnDay(yesterday.dateByAddingTimeInterval(3600)), 1.0f);
  EXPECT_FALSE(cache->progressOnDay(before)) << "a day without a record";
  EXPECT_EQ(cache->ringProgressOnDay(before), 0.0f);
  const KVBandDataModel part = day(before, 4000);
  cache->cacheProgress(&part);
  EXPECT_FLOAT_EQ(cache->ringProgressOnDay(before), 0.4f);

  // A goal of 0 or less gives no progress, never infinity or not a number.
  for (int64_t goal : {0, -100}) {
    // Registering again replaces the source. The same 15000 steps are cached once more under the
    // new goal, so the 1.5 from before must give way to 0.
    KVDayGoalSource::registerSource(std::make_shared<FixedStepGoal>(goal));
    cache->cacheProgress(&over);
    EXPECT_EQ(cache->progressOnDay(yesterday), 0.0f) << goal;
    // Nothing was cached for today, so this takes the live path, which has to guard its own
    // division by the goal.
    EXPECT_EQ(cache->ringProgressOnDay(today()), 0.0f) << goal;
  }
}

TEST(KVCalendarDayProgressCacheTest, AWeekCountsItsDaysWithProgress) {
  ScreenWorld world;
  auto cache = KVCalendarDayProgressCache::shared();
  KVDayGoalSource::registerSource(std::make_shared<FixedStepGoal>(8000));
  const Date monday = Calendar::startOfWeek(today());
  for (int offset : {-1, 1, 3, 6}) {  // a Sunday of the week before, then three days of this one
    // The steps are 0, 200, 400 and 700 for the offsets -1, 1, 3 and 6. The Sunday's record thus
    // has a progress of 0 and is still counted below: a cached day counts, however small its
    // value.
    const KVBandDataModel row = day(Calendar::dateByAddingDays(monday, offset), 100 * offset + 100);
    cache->cacheProgress(&row);
  }
  // Any day stands for its whole week: the fifth day finds the entries on the second, fourth and
  // seventh.
  EXPECT_EQ(cache->numberOfWeekWhichHasProgess(Calendar::dateByAddingDays(monday, 4)), 3);
  // Three days before the start of this week falls in the previous one, where the Sunday is the
  // one entry.
  EXPECT_EQ(cache->numberOfWeekWhichHasProgess(Calendar::dateByAddingDays(monday, -3)), 1);
  EXPECT_EQ(cache->numberOfWeekWhichHasProgess(Calendar::dateByAddingDays(monday, 14)), 0);
}

TEST(KVCalendarDayProgressCacheTest, CalendarsReloadOnTheMainQueueAndAreHeldWeakly) {
  ScreenWorld world;
  auto cache = KVCalendarDayProgressCache::shared();
  auto counting = std::make_shared<Counting>();
  auto calendar = platform::ui::CalendarManager::create();
  calendar->delegate = counting;
  calendar->settings.weekModeEnabled = true;
  auto view = platform::ui::CalendarContentView::create({{0, 0}, {375, 70}});
  world.keyWindow()->addSubview(view);
  calendar->setContentView(view);
  calendar->setDate(today());
  cache->cacheCalendar(calendar);
  // Registered twice on purpose: a second entry for the same calendar would double the count of 21
  // below.
  cache->cacheCalendar(calendar);
  cache->refreshProgress();
  EXPECT_EQ(counting->prepared, 0) << "never inline";
  platform::runUntilIdle();
  // Three pages of seven days each make 21.
  EXPECT_EQ(counting->prepared, 21) << "one reload of the three week pages, however often registered";

  // The cache keeps no calendar alive, and a released one is not reloaded.
  std::weak_ptr<platform::ui::CalendarManager> weak = calendar;
  // This was the last strong reference. Had the cache or the content view, still in the window,
  // owned the calendar, the weak pointer would not expire.
  calendar.reset();
  EXPECT_TRUE(weak.expired());
  cache->refreshProgress();
  platform::runUntilIdle();
  EXPECT_EQ(counting->prepared, 21);
}

TEST(KVCalendarDayProgressCacheTest, TodayFollowsTheLiveCountAndSignOutEmptiesTheCache) {
  ScreenWorld world(ScreenWorld::Options{.signedInWeek = true});
  auto cache = KVCalendarDayProgressCache::shared();
  ASSERT_EQ(KVDayProgressCache::shareCache(), cache) << "the composition root registers it";
  auto goals = std::make_shared<FixedStepGoal>(4000);
  KVDayGoalSource::registerSource(goals);
  // The band's morning walk reaches today's record, as a synchronisation stores it.
  auto stored = KVBandDataModel::modelOfDate(today());
  // The signed-in week must already hold a record for today, with a summary, since the test
  // changes that record instead of making one.
  ASSERT_TRUE(stored.ok() && stored.value() && stored.value()->summaryOfBand);
  KVBandDataModel walked = *stored.value();
  walked.summaryOfBand->stepTotalCount = 3000;
  ASSERT_TRUE(walked.save().ok());
  const int64_t steps = KVBandDataManager::shared()->stepsToday();
  ASSERT_EQ(steps, 3000);
  // A cached 0 for today makes the two sources differ, so the ring shows which one it reads.
  const KVBandDataModel stale = day(today(), 0);
  cache->cacheProgress(&stale);
  // The cache reads the goal through the registered source, which is this same object, so the
  // change counts without caching again: 3000 / 12000 = 0.25.
  goals->updateStepGoalOnDate(steps * 4, today());
  EXPECT_FLOAT_EQ(cache->ringProgressOnDay(today()), 0.25f) << "the live count, not the cached 0";
  // A goal of 1500 gives a progress of 2, which the ring caps at 1.
  goals->updateStepGoalOnDate(steps / 2, today());
  EXPECT_EQ(cache->ringProgressOnDay(today()), 1.0f);

  const Date yesterday = Calendar::dateByAddingDays(today(), -1);
  const KVBandDataModel past = day(yesterday, steps);
  cache->cacheProgress(&past);
  // Makes sure there is an entry to lose, or the check after the sign-out would pass without
  // proving anything.
  ASSERT_TRUE(cache->progressOnDay(yesterday));
  auto counting = std::make_shared<Counting>();
  auto calendar = platform::ui::CalendarManager::create();
  calendar->delegate = counting;
  calendar->setContentView(platform::ui::CalendarContentView::create({{0, 0}, {375, 70}}));
  cache->cacheCalendar(calendar);
  shell::UserStoreHooks::shared().clearAll();  // as the sign-out runs them
  EXPECT_FALSE(cache->progressOnDay(yesterday));
  EXPECT_EQ(cache->ringProgressOnDay(yesterday), 0.0f);
  cache->refreshProgress();
  platform::runUntilIdle();
  // The test still holds the calendar, so the 0 comes from the cache dropping its registration and
  // not from an expired weak reference.
  EXPECT_EQ(counting->prepared, 0) << "the signed-out user's calendars are forgotten too";
}

}  // namespace
