/*
 * Drives the synchronisation ring through its life: it grows with a pull, spins on timer ticks,
 * glides to a finish, fills with a percentage and closes by shrinking or with a check mark. The
 * fixture puts the ring and a goal page into one window, and a small host supplies the alphas and
 * the scroll offset the ring reads. Tests move the world's clock by hand and then compare angles,
 * radius, alpha and recorded strokes. Settling runs what is already due, which matters because
 * some timers fire at once and others only after a first interval.
 */
#include "screens/home/KVRotationView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "screens/home/HomeScreens.h"
#include "screens/home/KVStatusGoalView.h"
#include "support/ui/ScreenWorld.h"
#include "support/ui/UiWorld.h"
#include "ui/hud/KVRotationHUD.h"

namespace {

using platform::graphics::DrawOperation;
using platform::ui::Rect;

constexpr double kPi = std::numbers::pi;
constexpr double kL = KVRotationView::kLongestArc;
// Given to the ring as its sync offset; the pulls below are mostly written as fractions of it.
constexpr double kThreshold = 47;

// The home screen as the ring reads it.
struct Host : KVRotationViewHost {
  // Neither alpha is 1, so a result that lost its factor, or took the other one, would show.
  double ringAlpha = 0.8;
  double labelAlpha = 0.5;
  // A value other than 0 stands for a scrolled timeline, during which the ring leaves the title
  // alone.
  double offset = 0;
  std::shared_ptr<KVStatusGoalView> page;
  double getRotationViewAlpha() const override { return ringAlpha; }
  double getLabelAlpha() const override { return labelAlpha; }
  double tableViewContentOffsetY() const override { return offset; }
  std::shared_ptr<KVStatusGoalView> stepGoalView() const override { return page; }
};

class KVRotationViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registration comes before the nib is loaded by name just below.
    ASSERT_TRUE(screens::home::registerHomeScreens().ok());
    host->page = std::dynamic_pointer_cast<KVStatusGoalView>(
        platform::ui::NibRegistry::shared().loadNibNamed(KVStatusGoalView::kNibName).value());
    world.keyWindow()->addSubview(host->page);
    ring = KVRotationView::create();
    ring->setFrame(Rect::make(100, 100, ring->rotationViewHeight(), ring->rotationViewHeight()));
    ring->setController(host);
    ring->setSyncOffsetY(kThreshold);
    // Makes the ring apply the host's alphas; one test switches it off to see the bare values.
    ring->setIsInStatusViewController(true);
    world.keyWindow()->addSubview(ring);
    world.settle();
  }
  std::shared_ptr<platform::ui::Label> title() const { return host->page->labelTitle(); }
  // Settles first so that a pending redraw reaches the recording. A layer that has no drawing
  // counts as 0 strokes.
  size_t strokes() const {
    world.settle();
    const auto& drawing = ring->layer()->drawing();
    return drawing ? drawing->operationsOfKind(DrawOperation::Kind::strokePath).size() : 0;
  }
  // One tick of 0.02 s; the ring's state after it. A hair more, so sums of
  // ticks never fall short of the timer's instants.
  void tick() const { world.advance(KVRotationView::kTick + 1e-9); }

  // Declared first and therefore destroyed last, after the ring and the host that live in it.
  tarlin::test::UiWorld world;
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<KVRotationView> ring;
};

// The height comes to about 24 points, which makes the largest radius about 11. The later tests
// lean on that figure when they count shrink steps.
TEST_F(KVRotationViewTest, IsAsHighAsTheScaledDesignAndItsRadiusLeavesOnePoint) {
  EXPECT_EQ(ring->rotationViewHeight(), 20.480000495910645 * 1.171875);
  EXPECT_EQ(ring->maxRadius(), ring->rotationViewHeight() / 2 - 1);
  EXPECT_EQ(ring->strokeColor(), platform::ui::Color::white());
  EXPECT_EQ(ring->rotationStatus(), KVRotationView::kIdle);
  EXPECT_FALSE(ring->isRotationTimerRunning()) << "parked until a spin or a close";
}

TEST_F(KVRotationViewTest, ThePullGrowsTheArcsUntilTheThresholdThenTurnsThem) {
  const double maxR = ring->maxRadius();
  struct Case {
    double pull, radius, start, end, ringAlpha, titleAlpha;
    bool titleHidden;
  };
  // With f as pull over threshold, radius is f times the maximum, the start angle 0.02 per point
  // and the arc's length f times the longest arc. Past the threshold f stays at 1 and the start
  // gains 0.1 per point: a pull of 94 gives 0.94 + 47 * 0.1 = 5.64. The title's alpha is (1 - 2f)
  // * 0.5, so it reaches 0 at half the threshold and is hidden from there on.
  for (const Case& c : std::vector<Case>{{-5, -5 / kThreshold * maxR, -0.1, -0.1 - 5 / kThreshold * kL,
                                          -5 / kThreshold * 0.8, (1 + 10 / kThreshold) * 0.5, false},
                                         {0, 0, 0, 0, 0, 0.5, false},
                                         {0.25 * kThreshold, 0.25 * maxR, 0.235, 0.235 + 0.25 * kL, 0.2, 0.25, false},
                                         {0.5 * kThreshold, 0.5 * maxR, 0.47, 0.47 + 0.5 * kL, 0.4, 0, true},
                                         {kThreshold, maxR, 0.94, 0.94 + kL, 0.8, -0.5, true},
                                         {2 * kThreshold, maxR, 0.94 + 4.7, 0.94 + 4.7 + kL, 0.8, -0.5, true}}) {
    ring->appearing(c.pull);
    EXPECT_NEAR(ring->radius(), c.radius, 1e-12) << c.pull;
    EXPECT_NEAR(ring->startAngle(), c.start, 1e-12) << c.pull;
    EXPECT_NEAR(ring->endAngle(), c.end, 1e-12) << c.pull;
    EXPECT_NEAR(ring->alpha(), c.ringAlpha, 1e-9) << c.pull;
    EXPECT_NEAR(title()->alpha(), c.titleAlpha, 1e-9) << c.pull;
    EXPECT_EQ(title()->isHidden(), c.titleHidden) << c.pull;
    // A quarter pull gives a radius of about 2.75, just enough to be drawn, while a pull of 0 or
    // less draws nothing.
    EXPECT_EQ(strokes(), c.radius > 2 ? 2u : 0u) << c.pull << ": two opposite arcs, none at 2 points or less";
  }
}

TEST_F(KVRotationViewTest, WhileTheTimelineIsScrolledUpOnlyTheRingsOwnAlphaChanges) {
  ring->appearing(0.25 * kThreshold);
  // The title keeps the 0.25 of the first pull. Had the second one reached it, its alpha would be
  // 0 and it would be hidden.
  host->offset = 12;
  ring->appearing(0.5 * kThreshold);
  EXPECT_NEAR(ring->alpha(), 0.5, 1e-12) << "radius over maximum, without the screen's factor";
  EXPECT_NEAR(title()->alpha(), 0.25, 1e-9) << "left as the last pull set it";
  EXPECT_FALSE(title()->isHidden());

  host->offset = 0;
  // Away from the home screen the same quarter pull leaves 0.25 for the ring and 1 - 2 * 0.25 =
  // 0.5 for the title.
  ring->setIsInStatusViewController(false);
  ring->appearing(0.25 * kThreshold);
  EXPECT_NEAR(ring->alpha(), 0.25, 1e-12) << "outside the home screen: no factors";
  EXPECT_NEAR(title()->alpha(), 0.5, 1e-9);
}

TEST_F(KVRotationViewTest, SpinsWithTheSlowStartAfterEachTurnAround) {
  ring->appearing(kThreshold);
  ring->startRotate();
  EXPECT_EQ(ring->rotationStatus(), KVRotationView::kSpinning);
  EXPECT_TRUE(ring->isRotationTimerRunning());
  // The expected state after the given number of ticks, counted from the start of the spin.
  struct Row {
    int tick;
    double start, end;
    bool increasing;
  };
  // Shortening from the full arc: the trailing end at 0.2, the leading at
  // 0.1, until the arc is a 0.3 rad stub; a tick to turn; ten ticks at 0.13.
  const std::vector<Row> rows{{1, 1.14, 0.94 + kL + 0.1, false},  {2, 1.34, 0.94 + kL + 0.2, false},
                              {23, 5.54, 0.94 + kL + 2.3, false}, {24, 5.54, 0.94 + kL + 2.3, true},
                              {25, 5.64, 0.94 + kL + 2.43, true}, {34, 6.54, 0.94 + kL + 3.6, true},
                              {35, 6.64, 0.94 + kL + 3.8, true},  {36, 6.74, 0.94 + kL + 4.0, true}};
  world.settle();  // the first tick comes at once
  // Starts at 1 because settling has already run the first tick.
  int ticked = 1;
  int drawsBefore = 0;
  for (const Row& row : rows) {
    while (ticked < row.tick) {
      // Overwritten before each tick, so at row 24 it holds the count from just before the
      // turn-around.
      drawsBefore = ring->displayCount();
      tick();
      ++ticked;
    }
    EXPECT_NEAR(ring->startAngle(), row.start, 1e-9) << "tick " << row.tick;
    EXPECT_NEAR(ring->endAngle(), row.end, 1e-9) << "tick " << row.tick;
    EXPECT_EQ(ring->increasing(), row.increasing) << "tick " << row.tick;
    if (row.tick == 24) EXPECT_EQ(ring->displayCount(), drawsBefore) << "no redraw on the turn-around";
  }
  // Lengthening until the longest arc, then shortening again after its own turn.
  while (ring->increasing()) tick();
  // The loop above stops on the tick that turns the arc, which moves nothing. The next tick
  // therefore moves the trailing end by 0.13 and not yet by the usual 0.2.
  const double start = ring->startAngle();
  tick();
  EXPECT_NEAR(ring->startAngle() - start, 0.13, 1e-9) << "the slow start of the shortening";
  // A pull of 0 would bring an idle ring's radius down to 0; while spinning it keeps the maximum.
  ring->appearing(0);
  EXPECT_NEAR(ring->radius(), ring->maxRadius(), 1e-12) << "a pull during the spin changes nothing";
}

TEST_F(KVRotationViewTest, TheFinishingGlideFadesByAThirtyFifthATickAndStopsAtSixOClock) {
  ring->appearing(kThreshold);
  int finished = 0;
  // The first argument says whether the arc is lengthening. With false the shortening begins on
  // the first tick, without a turn.
  ring->prepareForProgress(false, [&] { ++finished; });
  EXPECT_EQ(ring->rotationStatus(), KVRotationView::kFinishing);
  // Unlike the spin, this timer waits one interval, so settling leaves the start angle where the
  // pull put it.
  world.settle();
  EXPECT_NEAR(ring->startAngle(), 0.94, 1e-12) << "its first tick after 0.02 s";
  struct Row {
    int tick;
    double end, alpha;
    bool ended;
  };
  // The screen's ring alpha, from which the fade starts.
  const double full = 0.8;
  // 23 ticks to a stub, glides at 0.1 until the end passes 2π (tick 30),
  // then at 0.15 while fading, until it passes 3π at tick 51.
  const std::vector<Row> rows{{23, 0.94 + kL + 2.3, full, false},
                              {29, 0.94 + kL + 2.9, full, false},
                              {30, 0.94 + kL + 3.05, full, true},
                              {31, 0.94 + kL + 3.2, (1 - 1.0 / 35) * 0.8, true},
                              {50, 0.94 + kL + 6.05, (1 - 20.0 / 35) * 0.8, true},
                              {51, 0.94 + kL + 6.05, (1 - 20.0 / 35) * 0.8, false}};
  int ticked = 0;
  for (const Row& row : rows) {
    while (ticked < row.tick) {
      tick();
      ++ticked;
    }
    // From tick 30 to tick 50 the end gains 20 * 0.15 = 3, from 3.05 to 6.05, and the alpha loses
    // 20 of its 35 parts. Tick 51 moves nothing: it clears the ended flag and calls the block.
    EXPECT_NEAR(ring->endAngle(), row.end, 1e-9) << "tick " << row.tick;
    EXPECT_NEAR(ring->alpha(), row.alpha, 1e-9) << "tick " << row.tick;
    EXPECT_EQ(ring->ended(), row.ended) << "tick " << row.tick;
    EXPECT_EQ(finished, row.tick == 51 ? 1 : 0) << "tick " << row.tick;
  }
  // A second would hold about fifty more ticks, enough to show a timer that kept calling the
  // block.
  world.advance(1);
  EXPECT_EQ(finished, 1) << "the timer stopped itself";
  EXPECT_FALSE(ring->isRotationTimerRunning());
}

TEST_F(KVRotationViewTest, AFinishingLengtheningArcFirstTurnsWithoutARedraw) {
  ring->appearing(kThreshold);  // the longest arc
  // True marks the arc as lengthening, yet it is already at its longest, so the first tick can
  // only turn it round.
  ring->prepareForProgress(true, nullptr);
  world.settle();
  // Read after settling, so the redraw asked for by the pull is not counted against the turning
  // tick.
  const int draws = ring->displayCount();
  tick();
  EXPECT_FALSE(ring->increasing());
  EXPECT_NEAR(ring->startAngle(), 0.94, 1e-12);
  EXPECT_EQ(ring->displayCount(), draws);
  tick();
  // Here the shortening starts at the full 0.2; the slow start belongs to the spin.
  EXPECT_NEAR(ring->startAngle(), 1.14, 1e-12);
}

TEST_F(KVRotationViewTest, TheFillStopsAtNinetyNineAfterOneSecond) {
  ring->appearing(kThreshold);
  // The fill takes over from a running spin, as the change of status shows.
  ring->startRotate();
  int filled = 0;
  ring->animateToProgress(100, [&] { ++filled; });
  EXPECT_EQ(ring->rotationStatus(), KVRotationView::kProgress);
  EXPECT_NEAR(ring->alpha(), 0.8, 1e-12) << "the screen's ring alpha";
  world.advance(0.5);
  EXPECT_NEAR(ring->progress(), 49, 1) << "a percent every 0.01 s";
  // The reading runs one percent behind the hundredths: 98 at 0.99 s, then 99 at 1.00 s, where the
  // block is called.
  world.advance(0.49 + 1e-6);  // a hair more, so sums of steps never fall short of the ticks
  EXPECT_EQ(ring->progress(), 98);
  EXPECT_EQ(filled, 0);
  world.advance(0.01);
  EXPECT_EQ(ring->progress(), 99);
  EXPECT_EQ(filled, 1);
  world.advance(1);
  EXPECT_EQ(ring->progress(), 99) << "never 100";
  EXPECT_EQ(filled, 1);
  EXPECT_NEAR(ring->endAngle(), 0.99 * 2 * kPi, 1e-12);
  EXPECT_EQ(strokes(), 1u) << "one arc from twelve o'clock";

  ring->setProgress(0);
  EXPECT_EQ(ring->endAngle(), 0);
  // Only a progress set directly closes the circle; the timed fill above stops at 99 even when
  // asked for 100.
  ring->setProgress(100);
  EXPECT_NEAR(ring->endAngle(), 2 * kPi, 1e-12);
}

TEST_F(KVRotationViewTest, AFailedCloseShrinksTheRingAndCallsTheBlockOnce) {
  ring->appearing(kThreshold);
  ring->startRotate();
  // Lets the spin make its first tick, so the close has to take over a timer that is really
  // running.
  world.settle();
  int closed = 0;
  ring->closeWithBlockIsSuccess([&] { ++closed; }, false);
  EXPECT_EQ(ring->rotationStatus(), KVRotationView::kClosing);
  world.settle();
  const double maxR = ring->maxRadius();
  EXPECT_NEAR(ring->radius(), maxR - 2, 1e-12) << "the first shrink at once";
  EXPECT_NEAR(ring->alpha(), (maxR - 2) / maxR * 0.8, 1e-9) << "fading as it shrinks";
  // From about 11 the radius goes 9, 7, 5, 3, 1 and then -1. Even the sixth step, already below
  // zero, does not call the block; the seventh tick does that and returns the ring to idle.
  for (int i = 2; i <= 6; ++i) {
    tick();
    EXPECT_NEAR(ring->radius(), maxR - 2 * i, 1e-12) << i;
  }
  EXPECT_EQ(closed, 0);
  tick();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(ring->rotationStatus(), KVRotationView::kIdle);
  EXPECT_FALSE(ring->isRotationTimerRunning());
  world.advance(1);
  EXPECT_EQ(closed, 1);
}

TEST_F(KVRotationViewTest, ASuccessStrokesTheCheckMarkThenFadesAndReusesItsView) {
  ring->appearing(kThreshold);
  ring->setProgress(100);
  int closed = 0;
  ring->closeWithBlockIsSuccess([&] { ++closed; }, true);
  // The status is idle at once, because the check mark runs as an animation in a view of its own
  // and not on the rotation timer.
  EXPECT_EQ(ring->rotationStatus(), KVRotationView::kIdle);
  auto mark = ring->pathAnimationView();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->superview(), ring);
  EXPECT_EQ(mark->frame(), Rect::make(0, 0, ring->rotationViewHeight(), ring->rotationViewHeight()));
  EXPECT_EQ(mark->pathLayer()->path(), mark->bezierPath());
  EXPECT_EQ(mark->animationDuration(), 0.38200002908706665);
  world.settle();
  // 0.2 s of a 0.382 s stroke is about 0.52 of the path.
  world.advance(0.2);
  const auto stroke = mark->pathLayer()->presentationValue("strokeEnd", world.now());
  ASSERT_TRUE(stroke);
  EXPECT_NEAR(std::get<double>(*stroke), 0.2 / mark->animationDuration(), 0.05) << "mid check mark";
  // Makes 0.39 s in all, just past the stroke's end. The fade has begun, so the alphas already
  // hold their final model values while the block is still waiting.
  world.advance(0.19);
  EXPECT_FALSE(title()->isHidden()) << "the stroke ended: the title comes back";
  EXPECT_EQ(title()->alpha(), 0.5) << "its model value: fading to the screen's title alpha";
  EXPECT_EQ(ring->alpha(), 0);
  EXPECT_EQ(closed, 0);
  // Long enough for the fade to end, which is what calls the block, empties the mark's path and
  // resets the arc.
  world.advance(0.5);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(mark->pathLayer()->path().isEmpty());
  EXPECT_EQ(ring->endAngle(), 0);

  ring->closeWithBlockIsSuccess([&] { ++closed; }, true);
  EXPECT_EQ(ring->pathAnimationView(), mark) << "the second success reuses the view";
  // The path must be set again for the reused view, since the first success left it empty.
  EXPECT_EQ(mark->pathLayer()->path(), mark->bezierPath());
  world.advance(1);
  EXPECT_EQ(closed, 2);
}

TEST_F(KVRotationViewTest, AnEmptyArcDrawsNothingWhateverTheRingsAlpha) {
  ring->appearing(kThreshold);
  ring->setProgress(0);
  EXPECT_EQ(strokes(), 0u) << "no progress yet: no dot at twelve o'clock";
  ring->setProgress(1);
  EXPECT_EQ(strokes(), 1u);
  // An empty block is accepted: the close still runs through to the reset of the arc.
  ring->closeWithBlockIsSuccess({}, true);
  world.advance(1);  // the check mark, then the fade
  ASSERT_EQ(ring->endAngle(), ring->startAngle());
  // Full alpha rules out that the ring only looks empty because it is transparent; the arc itself
  // has no length.
  ring->setAlpha(1);  // as the header shows it again, at the circle's alpha
  EXPECT_EQ(strokes(), 0u) << "after a success: no dots at twelve and six o'clock";
}

TEST_F(KVRotationViewTest, AZeroPullParksARunningTimerAndRunsThePendingBlock) {
  ring->appearing(kThreshold);
  int closed = 0;
  ring->closeWithBlockIsSuccess([&] { ++closed; }, true);
  // Starts the timer again while the first success is still animating, so a check mark and a spin
  // overlap.
  ring->startRotate();  // e.g. a new synchronisation
  world.settle();
  ring->closeWithBlockIsSuccess([&] { ++closed; }, true);
  world.advance(1);
  EXPECT_TRUE(ring->isRotationTimerRunning()) << "ticking on after the success";
  // The pull hides the ring straight away, and by the next tick the timer has stopped and the
  // status is idle.
  ring->appearing(0);
  EXPECT_EQ(ring->alpha(), 0);
  tick();
  EXPECT_FALSE(ring->isRotationTimerRunning());
  EXPECT_EQ(ring->rotationStatus(), KVRotationView::kIdle);
}

TEST_F(KVRotationViewTest, SaysSoWhenItGoes) {
  auto console = platform::Console::capture();
  // The spin is left running on purpose: a timer that kept the ring alive would hold back the line
  // expected below.
  ring->startRotate();
  // The window's hold on the ring has to go as well as the fixture's pointer before the ring can
  // be destroyed.
  ring->removeFromSuperview();
  ring.reset();
  world.advance(0.1);
  EXPECT_EQ(console.lines(), std::vector<std::string>{"KVRotationView被释放了"});
}

TEST(KVRotationViewHudTest, TheRotationHudShowsThisRing) {
  tarlin::test::ScreenWorld world;
  ASSERT_TRUE(screens::home::registerHomeScreens().ok());
  auto hud = KVRotationHUD::initHUDWithTitle("Syncing");
  ASSERT_TRUE(hud);
  // The cast proves that the HUD was given the home screen's ring class, and the checks below that
  // it arrives at its own height and already spinning.
  auto ring = std::dynamic_pointer_cast<KVRotationView>(hud->rotationView());
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->frame().size.height, ring->rotationViewHeight());
  EXPECT_EQ(ring->rotationStatus(), KVRotationView::kSpinning);
}

}  // namespace
