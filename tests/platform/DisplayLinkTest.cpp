/*
 * Checks frame callbacks and timers against a virtual clock that moves when a test calls runFor,
 * so the expected instants are exact and no real time is waited for. Callbacks append the link's
 * timestamp or the stopwatch's elapsed time to a vector, which is compared after each stretch of
 * time. Links and timers are both created with an owner, the shared pointer passed at creation,
 * and stop working once it is gone. The clock carries on from earlier tests, so expectations are
 * relative to a start taken in the test. runUntilIdle runs what is due without advancing time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/LayerValue.h"
#include "support/TestSupport.h"

namespace {

using namespace platform::ui;

// Frame numbers of the timestamps, for exact comparisons.
std::vector<long> frames(const std::vector<double>& stamps) {
  std::vector<long> out;
  // Rounding absorbs floating-point error: a stamp a few ulps away from 2.05 s still becomes frame
  // 123.
  for (double t : stamps) out.push_back(std::lround(t * 60));
  return out;
}

TEST(DisplayLinkTest, TicksAtWholeFramesOfTheVirtualClockAndStops) {
  // Start half-way between two frames: the time earlier tests left may lie a
  // rounding error away from a frame instant.
  const double start = currentMediaTime();
  // A start at 2.25 frames gives a target of 3.5 frames, so the clock moves 1.25 frames. The step
  // is always more than half a frame and at most one and a half, never zero or negative.
  platform::runFor((std::floor(start / DisplayLink::kFrameDuration) + 1.5) * DisplayLink::kFrameDuration - start);
  auto owner = std::make_shared<int>(0);
  std::vector<double> stamps, every3;
  auto link = DisplayLink::create(owner, [&](DisplayLink& l) { stamps.push_back(l.timestamp()); });
  auto slow = DisplayLink::create(
      owner, [&](DisplayLink& l) { every3.push_back(l.timestamp()); }, 3);
  // The clock stands at n + 0.5 frames, so the floor gives n and the first tick is due at n + 1.
  const long first = std::lround(std::floor(currentMediaTime() / DisplayLink::kFrameDuration)) + 1;
  platform::runUntilIdle();
  EXPECT_TRUE(stamps.empty()) << "runUntilIdle never moves time";

  // Six frames from n + 0.5 end at n + 6.5, clear of any frame instant, and cover n + 1 to n + 6.
  // The link with an interval of 3 ticks at n + 3 and n + 6, which are first + 2 and first + 5.
  platform::runFor(6.0 / 60);
  ASSERT_EQ(stamps.size(), 6u);
  for (size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(frames(stamps)[i], first + static_cast<long>(i));
  EXPECT_EQ(frames(every3), (std::vector<long>{first + 2, first + 5}));
  EXPECT_DOUBLE_EQ(slow->duration(), 3.0 / 60);

  link->setPaused(true);
  platform::runFor(2.0 / 60);
  EXPECT_EQ(stamps.size(), 6u) << "paused";
  // Resumed before it is invalidated, so the silence in the next second must come from
  // invalidate() and not from the pause.
  link->setPaused(false);
  link->invalidate();
  slow->invalidate();
  platform::runFor(1);
  EXPECT_EQ(stamps.size(), 6u) << "invalidated";
  EXPECT_FALSE(link->isValid());
}

// A paused link asks the main queue for no frame (it would wake it 60 times
// a second and keep it from ever going idle); resumed, it comes back on its
// own frames.
TEST(DisplayLinkTest, APausedLinkWaitsForNoFrameAndResumesInItsPlace) {
  const double start = currentMediaTime();
  platform::runFor((std::floor(start / DisplayLink::kFrameDuration) + 1.5) * DisplayLink::kFrameDuration - start);
  auto owner = std::make_shared<int>(0);
  std::vector<double> stamps;
  auto link = DisplayLink::create(
      owner, [&](DisplayLink& l) { stamps.push_back(l.timestamp()); }, 2);
  std::weak_ptr<DisplayLink> weakLink = link;
  platform::runFor(4.0 / 60);
  ASSERT_EQ(stamps.size(), 2u);
  link->setPaused(true);
  // Three is odd on purpose. The link ticked at frames of one parity, and counting afresh from the
  // resume would put its ticks on the other parity, which the modulo check below would catch.
  platform::runFor(3.0 / 60);
  EXPECT_EQ(stamps.size(), 2u) << "paused";
  link->setPaused(false);
  platform::runFor(4.0 / 60);
  ASSERT_EQ(stamps.size(), 4u) << "resumed";
  for (size_t i = 1; i < stamps.size(); ++i)
    EXPECT_EQ((frames(stamps)[i] - frames(stamps)[0]) % 2, 0) << "its own frames";

  link->setPaused(true);
  // Time passes while the link is paused, so a frame asked for before the pause has come and gone
  // before the last strong reference held here is dropped.
  platform::runFor(3.0 / 60);
  link.reset();
  platform::runUntilIdle();
  EXPECT_TRUE(weakLink.expired()) << "the main queue holds no frame for a paused link";
}

TEST(DisplayLinkTest, NeitherKeepsAReleasedTargetAlive) {
  struct Widget {
    int ticks = 0;
  };
  auto widget = std::make_shared<Widget>();
  std::weak_ptr<Widget> weakWidget = widget;
  std::weak_ptr<DisplayLink> weakLink;
  std::weak_ptr<Timer> weakTimer;
  {
    // The callbacks capture the widget weakly. A shared_ptr in either capture would itself keep
    // the widget alive and make the expiry check below fail.
    auto link = DisplayLink::create(widget, [weakWidget](DisplayLink&) {
      if (auto w = weakWidget.lock()) ++w->ticks;
    });
    auto timer = Timer::scheduled(0.05, true, widget, [weakWidget](Timer&) {
      if (auto w = weakWidget.lock()) ++w->ticks;
    });
    // Past this block the test holds the link and the timer weakly, so the ticks counted
    // afterwards show that a live owner is enough to keep them going without a handle.
    weakLink = link;
    weakTimer = timer;
  }
  platform::runFor(0.1);
  EXPECT_GT(widget->ticks, 0);
  widget.reset();
  EXPECT_TRUE(weakWidget.expired()) << "neither holds the widget";
  // A tenth of a second spans six frames and two timer intervals, so both get a turn in which to
  // find their owner gone and let go.
  platform::runFor(0.1);
  EXPECT_TRUE(weakLink.expired()) << "the link let itself go at its next frame";
  EXPECT_TRUE(weakTimer.expired());
}

TEST(DisplayLinkTest, TimersFireAtMultiplesOfTheirIntervalAndOnceWhenNotRepeating) {
  auto owner = std::make_shared<int>(0);
  const tarlin::test::VirtualStopwatch watch;
  std::vector<double> repeating, once;
  auto timer = Timer::scheduled(0.05, true, owner, [&](Timer&) { repeating.push_back(watch.elapsed()); });
  auto single = Timer::scheduled(0.3, false, owner, [&](Timer&) { once.push_back(watch.elapsed()); });
  // The run ends on the fourth multiple of 0.05, and a firing due at that very instant still
  // counts.
  platform::runFor(0.2);
  EXPECT_EQ(repeating, (std::vector<double>{0.05, 0.1, 0.15, 0.2}));
  timer->invalidate();
  platform::runFor(1);
  EXPECT_EQ(repeating.size(), 4u);
  EXPECT_EQ(once, (std::vector<double>{0.3}));
  EXPECT_FALSE(single->isValid());

  int stops = 0;
  // Firings at 0.1 and 0.2 s bring the count to 2. Without the invalidation, the one-second run
  // would go on counting.
  auto selfStopping = Timer::scheduled(0.1, true, owner, [&](Timer& t) {
    if (++stops == 2) t.invalidate();
  });
  platform::runFor(1);
  EXPECT_EQ(stops, 2) << "a timer may invalidate itself from its callback";
}

}  // namespace

namespace {

// Timers made unscheduled, fired by hand and moved to a date.
TEST(TimerTest, AnUnscheduledTimerFiresOnlyOnceAddedToTheMainRunLoop) {
  auto owner = std::make_shared<int>(0);
  const tarlin::test::VirtualStopwatch watch;
  std::vector<double> fired;
  auto timer = Timer::timerWithTimeInterval(1, true, owner, [&](Timer&) { fired.push_back(watch.elapsed()); });
  platform::runFor(3);
  EXPECT_TRUE(fired.empty());
  EXPECT_FALSE(timer->isScheduled());
  timer->addToMainRunLoop();
  timer->addToMainRunLoop();  // a second add changes nothing
  // The add came at 3 s, so firings fall at 4 and 5 s and the run stops at 5.5 s. Had the second
  // add scheduled the timer again, extra entries would appear.
  platform::runFor(2.5);
  EXPECT_EQ(fired, (std::vector<double>{4, 5})) << "counted from the add, not from the making";
  timer->invalidate();
}

TEST(TimerTest, FireCallsAtOnceAndLeavesTheScheduleAsItWas) {
  auto owner = std::make_shared<int>(0);
  const tarlin::test::VirtualStopwatch watch;
  std::vector<double> fired;
  auto repeating = Timer::scheduled(1, true, owner, [&](Timer&) { fired.push_back(watch.elapsed()); });
  platform::runFor(0.25);
  repeating->fire();
  EXPECT_EQ(fired, (std::vector<double>{0.25}));
  // Runs to 1.25 s. If the manual call had restarted the interval, the second entry would be 1.25
  // instead of 1.
  platform::runFor(1);
  EXPECT_EQ(fired, (std::vector<double>{0.25, 1})) << "the next firing stays where it was";
  repeating->invalidate();
  repeating->fire();
  EXPECT_EQ(fired.size(), 2u) << "an invalid timer does not fire";

  int once = 0;
  auto single = Timer::timerWithTimeInterval(1, false, owner, [&](Timer&) { ++once; });
  // The timer was never added to the run loop, so firing by hand does not depend on being
  // scheduled.
  single->fire();
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(single->isValid()) << "firing a timer that does not repeat ends it";

  auto gone = std::make_shared<int>(0);
  auto orphan = Timer::timerWithTimeInterval(1, true, gone, [&](Timer&) { ++once; });
  gone.reset();
  // fire() looks at the owner first: the callback is skipped, leaving the count at 1, and the
  // timer becomes invalid.
  orphan->fire();
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(orphan->isValid()) << "its target is gone";
}

TEST(TimerTest, AFireDateOfNowOrTheDistantFutureMovesEveryLaterFiring) {
  auto owner = std::make_shared<int>(0);
  const tarlin::test::VirtualStopwatch watch;
  std::vector<double> fired;
  auto timer = Timer::scheduled(1, true, owner, [&](Timer&) { fired.push_back(watch.elapsed()); });
  platform::runFor(1.5);
  timer->setFireDate(Timer::kDistantFuture);
  EXPECT_EQ(timer->fireDate(), Timer::kDistantFuture);
  platform::runFor(10);
  EXPECT_EQ(fired, (std::vector<double>{1})) << "held while its date is in the distant future";
  EXPECT_TRUE(timer->isValid());

  // The clock is at 1.5 + 10 = 11.5 s. This date becomes the new origin, so the following firings
  // come at 12.5 and 13.5 s and no longer on whole seconds.
  timer->setFireDate(currentMediaTime());
  platform::runUntilIdle();
  EXPECT_EQ(fired, (std::vector<double>{1, 11.5})) << "now: at once, without moving the clock";
  platform::runFor(2);
  EXPECT_EQ(fired, (std::vector<double>{1, 11.5, 12.5, 13.5})) << "and every interval from that date";

  // A date set before the add is where the first firing comes.
  std::vector<double> later;
  auto deferred = Timer::timerWithTimeInterval(1, true, owner, [&](Timer&) { later.push_back(watch.elapsed()); });
  deferred->setFireDate(Timer::kDistantFuture);
  deferred->addToMainRunLoop();
  platform::runFor(5);
  EXPECT_TRUE(later.empty());
  // A date that is not a number must not spoil the timer: the real date set next still takes
  // effect. That is 13.5 + 5 = 18.5 s, and the half second run afterwards ends before the next
  // firing at 19.5 s.
  deferred->setFireDate(std::nan(""));
  deferred->setFireDate(currentMediaTime());
  platform::runFor(0.5);
  EXPECT_EQ(later, (std::vector<double>{18.5}));
  timer->invalidate();
  deferred->invalidate();
}

}  // namespace
