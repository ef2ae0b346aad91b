// The progress ring: its defaults and paths from the top, the 1 s decrease
// animation, and the timed animation that empties it over its total time
// from a timer source, pausing, resuming and re-arming.
#include "screens/training/KVCircleProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "support/TestSupport.h"
#include "support/ui/UiWorld.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::graphics::Path;
using platform::ui::Color;

const Color kOrange = UIColorExtension::colorWithHEXStr("FA5D25");

// Counts what the ring tells its delegate. finishedAt starts at -1, so a ring that never reports
// its end cannot pass for one that ended at 0 s.
struct Told : KVCircleProgressDelegate {
  void circleProgressDidProgress(KVCircleProgress&) override {
    ++steps;
    // Counted here and compared with 0 once at the end, so one check covers every step, whichever
    // thread it came on.
    offMain += platform::isMainThread() ? 0 : 1;
  }
  void circleProgressDidFinishedProgress(KVCircleProgress&) override {
    ++finished;
    finishedAt = watch.elapsed();
  }
  int steps = 0;
  int finished = 0;
  int offMain = 0;
  double finishedAt = -1;
  tarlin::test::VirtualStopwatch watch;
};

// The first point of a path and where its first segment heads.
struct Start {
  platform::graphics::Point at;
  platform::graphics::Point next;
};
// Reads the second element as a curve: points[0] and points[1] are its control points and
// points[2] is where it ends. A path whose first segment were a straight line would have no such
// third point.
Start startOf(const Path& path) {
  const auto& elements = path.elements();
  return {elements.at(0).points[0], elements.at(1).points[2]};
}

class KVCircleProgressTest : public ::testing::Test {
 protected:
  // The key window takes a reference to the ring as its superview, so letting go of the returned
  // pointer is not enough to destroy it. A test about its lifetime must also call
  // removeFromSuperview().
  std::shared_ptr<KVCircleProgress> ring(double side = 100) {
    auto made = KVCircleProgress::create(platform::ui::Rect::make(0, 0, side, side));
    world_.keyWindow()->addSubview(made);
    return made;
  }
  tarlin::test::UiWorld world_;
};

TEST_F(KVCircleProgressTest, StartsEmptyWithATrackRingAndAnArcFromTheTopEachWay) {
  auto r = ring();
  EXPECT_EQ(r->type(), 0u);
  EXPECT_EQ(r->progressColor(), kOrange);
  EXPECT_EQ(r->progressLayer()->strokeColor(), kOrange);
  EXPECT_EQ(r->trackLayer()->strokeColor(), Color::white());
  EXPECT_EQ(r->progressWidth(), 2);
  EXPECT_EQ(r->trackLayer()->lineWidth(), 2);
  EXPECT_EQ(r->progressInterval(), 0.1);
  EXPECT_TRUE(r->automatically());
  EXPECT_EQ(r->progress(), 0);
  EXPECT_EQ(r->progressLayer()->strokeEnd(), 0) << "type 0 grows from nothing";
  EXPECT_EQ(r->progressLayer()->lineCap(), platform::graphics::LineCap::round);
  ASSERT_EQ(r->layer()->sublayers().size(), 2u);
  EXPECT_EQ(r->layer()->sublayers()[0], r->trackLayer()) << "the track under the progress";
  EXPECT_EQ(r->trackPath(), Path::ellipseInRect(platform::ui::Rect::make(0, 0, 100, 100)));

  const Start grows = startOf(r->progressPath());
  // In a square of side 100 the top centre is (50, 0). The arc runs on the bounds themselves, not
  // inset by half the line width, just like the track's ellipse above.
  EXPECT_NEAR(grows.at.x, 50, 1e-9);
  EXPECT_NEAR(grows.at.y, 0, 1e-9) << "from the top";
  EXPECT_GT(grows.next.x, 50) << "clockwise";

  // The same ring is switched instead of making a new one, which shows that setting the type
  // redraws a live ring: both the stroke's end and the direction of the path change.
  r->setType(1);
  EXPECT_EQ(r->progressLayer()->strokeEnd(), 1) << "other types start full";
  const Start shrinks = startOf(r->progressPath());
  EXPECT_NEAR(shrinks.at.x, 50, 1e-9);
  EXPECT_NEAR(shrinks.at.y, 0, 1e-9);
  EXPECT_LT(shrinks.next.x, 50) << "counter-clockwise";

  r->setProgressWidth(3);
  r->setTrackTintColor(Color::white().withAlpha(0.6));
  EXPECT_EQ(r->progressLayer()->lineWidth(), 3);
  EXPECT_EQ(r->trackLayer()->lineWidth(), 3);
  EXPECT_EQ(r->trackLayer()->strokeColor(), Color::white().withAlpha(0.6));
}

TEST_F(KVCircleProgressTest, AValueAloneIsStoredAndAnAnimatedOneShowsTheOneSecondDecrease) {
  auto r = ring();
  r->setProgress(0.7);
  EXPECT_EQ(r->progress(), 0.7);
  EXPECT_EQ(r->progressLayer()->strokeEnd(), 0) << "the drawing stays";

  // Without animation the value goes straight to the layer's strokeEnd, and nothing is left under
  // the animation key.
  r->setProgressAnimated(0.4, false);
  EXPECT_EQ(r->progressLayer()->strokeEnd(), 0.4);
  EXPECT_FALSE(r->progressLayer()->animationForKey(KVCircleProgress::kAnimationKey));

  // The animated form does not use the 0.4 it is given: progress becomes 1 and the animation
  // always goes from 1 to 0. A caller who wants another starting value or duration uses
  // startAnimationWithProgressDurationTime.
  r->setProgressAnimated(0.4, true);
  EXPECT_EQ(r->progress(), 1) << "the decrease runs from full";
  EXPECT_EQ(r->progressLayer()->strokeEnd(), 1);
  auto animation = std::dynamic_pointer_cast<platform::ui::BasicAnimation>(
      r->progressLayer()->animationForKey(KVCircleProgress::kAnimationKey));
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->keyPath, "strokeEnd");
  EXPECT_EQ(animation->duration, 1);
  EXPECT_EQ(animation->timingFunction, platform::ui::TimingFunction::easeInEaseOut());
  // The end values are variants, so std::get<double> throws if the ring stored them as another
  // type, a float for example.
  EXPECT_EQ(std::get<double>(*animation->fromValue), 1);
  EXPECT_EQ(std::get<double>(*animation->toValue), 0);

  // This puts a new animation under the same key, so the pointer has to be fetched again; the old
  // one would still show a duration of 1.
  r->startAnimationWithProgressDurationTime(0.3, 2);
  animation = std::dynamic_pointer_cast<platform::ui::BasicAnimation>(
      r->progressLayer()->animationForKey(KVCircleProgress::kAnimationKey));
  ASSERT_TRUE(animation);
  // 0.3f widened to double is about 0.30000001, which is not equal to 0.3. The expected value
  // therefore has to take the same way through float, while the layer's own strokeEnd below is
  // compared with the plain 0.3.
  EXPECT_EQ(std::get<double>(*animation->fromValue), static_cast<double>(0.3f)) << "single precision";
  EXPECT_EQ(animation->duration, 2);
  // 3 s goes past the animation's 2 s, so what is read afterwards is the layer's value and not a
  // frame of the animation.
  world_.advance(3);
  EXPECT_EQ(r->progressLayer()->strokeEnd(), 0.3) << "the layer's own end shows again";
}

TEST_F(KVCircleProgressTest, ARingOfTypeOneOverThreeSecondsEmptiesInThirtyStepsOnMain) {
  auto r = ring();
  auto told = std::make_shared<Told>();
  r->delegate = told;
  r->setProgressAnimated(1, false);
  r->setTotalTime(3);
  r->setType(1);
  EXPECT_EQ(r->residualTime(), 3);
  r->startAnimation();
  // The extra 0.05 s keeps the clock half an interval away from a tick. Ticks fall at 0, 0.1 and
  // so on up to 1.0, which makes 11, and each moves the start by 0.1 / 3 = 1/30.
  world_.advance(1.05);
  EXPECT_EQ(told->steps, 11) << "a step now, then every 0.1 s";
  EXPECT_NEAR(r->progressLayer()->strokeStart(), 11.0 / 30, 1e-9);
  world_.advance(5);
  // 3 s / 0.1 s = 30 steps. With the first at 0 the thirtieth falls at 2.9 s, yet the end is
  // reported at 3 s, one interval after the last step.
  EXPECT_EQ(told->steps, 30);
  EXPECT_EQ(told->offMain, 0);
  EXPECT_EQ(told->finished, 1);
  EXPECT_NEAR(told->finishedAt, 3, 1e-6);
  EXPECT_NEAR(r->progressLayer()->strokeStart(), 1, 1e-9);
  EXPECT_EQ(r->progressLayer()->strokeEnd(), 0) << "nothing is left";
  EXPECT_FALSE(r->isTicking());

  r->startAnimation();
  world_.advance(1);
  EXPECT_EQ(told->steps, 30) << "an ended ring does not start again";

  // Type 0 fills instead.
  auto filling = ring();
  // The type is left at 0, so strokeEnd moves and strokeStart stays at 0. The end must be exactly
  // 1, where a plain sum of ten 0.1 steps in double would give 0.9999999999999999.
  filling->setTotalTime(1);
  filling->startAnimation();
  world_.advance(2);
  EXPECT_NEAR(filling->progressLayer()->strokeStart(), 0, 1e-12);
  EXPECT_EQ(filling->progressLayer()->strokeEnd(), 1);
}

TEST_F(KVCircleProgressTest, PauseHoldsTheTicksAndAStartResumesAPausedRingOrReArmsARunningOne) {
  platform::ConsoleCapture console = platform::Console::capture();
  auto r = ring();
  auto told = std::make_shared<Told>();
  r->delegate = told;
  r->setType(1);
  r->setTotalTime(2);
  r->startAnimation();
  // Ticks at 0, 0.1 up to 0.5 make 6 steps.
  world_.advance(0.55);
  EXPECT_EQ(told->steps, 6);
  r->pauseAnimation();
  // Suspensions of a dispatch source nest, so a second pause passed on to it would need a second
  // resume. The single resume below is enough only because this call does nothing.
  r->pauseAnimation();
  world_.advance(10);
  EXPECT_EQ(told->steps, 6) << "paused";
  // 10 s of pause span 100 intervals, but they come back as one tick. The ring is late by the
  // pause and does not jump ahead.
  r->resumeAnimation();
  world_.advance(0.01);
  EXPECT_EQ(told->steps, 7) << "the missed tick comes at the resume";
  r->resumeAnimation();  // running: nothing
  r->startAnimation();   // running: re-armed, a tick now
  world_.advance(0.01);
  EXPECT_EQ(told->steps, 8);
  r->pauseAnimation();
  r->startAnimation();  // paused: resumed
  // 2 s / 0.1 s = 20 steps in all. 8 are done, and the remaining 12 need about 1.2 s, so 5 s is
  // ample for the end to be reached and for a surplus step to show.
  world_.advance(5);
  EXPECT_EQ(told->steps, 20) << "the total of steps does not change";
  EXPECT_EQ(told->finished, 1);
  EXPECT_EQ(console.text().find("refused"), std::string::npos) << "no resume was unbalanced";
}

TEST_F(KVCircleProgressTest, WithoutAutomaticallyTheSourceIsMadeButNeverRuns) {
  auto r = ring();
  auto told = std::make_shared<Told>();
  r->delegate = told;
  r->setAutomatically(false);
  r->setTotalTime(1);
  r->startAnimation();
  // Having a source and ticking are separate states: here the source exists but was never set
  // going, and the pause and resume that follow must not set it going either.
  EXPECT_TRUE(r->hasSource());
  EXPECT_FALSE(r->isTicking());
  r->pauseAnimation();
  r->resumeAnimation();
  world_.advance(3);
  EXPECT_EQ(told->steps, 0);
  EXPECT_EQ(told->finished, 0);
}

TEST_F(KVCircleProgressTest, ARingReleasedWhileTickingLeavesNothingRunning) {
  std::weak_ptr<KVCircleProgress> weak;
  {
    auto r = ring();
    r->setTotalTime(5);
    r->startAnimation();
    world_.advance(0.35);
    // Drops the window's reference, leaving r as the test's last one. If the timer's handler owned
    // the ring, weak would still be alive after the block.
    r->removeFromSuperview();
    weak = r;
  }
  EXPECT_TRUE(weak.expired());
  // Runs past the ring's 5 s, so that a timer left behind would fire and touch the destroyed ring.
  world_.advance(10);
}

}  // namespace
