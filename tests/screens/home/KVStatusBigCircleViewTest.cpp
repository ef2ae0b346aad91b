/*
 * Checks the large progress circle from four sides: the values its signal sends, the timing of
 * animated changes, the strokes it records and the pixels it renders. The fixture subscribes
 * before any test runs and collects what it hears, so tests clear that list ahead of the step they
 * examine. Setting a progress changes the target at once, while the real-time value follows frame
 * by frame when animated. The looping wave and the faint background ring are checked separately.
 */
#include "screens/home/KVStatusBigCircleView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using platform::graphics::DrawOperation;
using platform::ui::Color;
using platform::ui::Rect;

// One frame at sixty a second, used as the slack in checks that depend on where a frame falls.
constexpr double kFrame = 1.0 / 60;
constexpr double kPi = std::numbers::pi;
// The lowest progress the circle takes; 0, negative and non-finite values end up here.
constexpr double kMinimum = KVStatusBigCircleView::kMinimumProgress;

class KVStatusBigCircleViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The height of 120 is deliberate: the view makes itself square from its width, and the
    // drawing tests rely on a centre at (100, 100).
    circle = KVStatusBigCircleView::create(Rect::make(0, 0, 200, 120));
    world.keyWindow()->addSubview(circle);
    subscription = std::make_unique<base::Subscription>(
        circle->realTimeProgressSignal().subscribeNext([this](const double& value) { heard.push_back(value); }));
    world.settle();
  }
  // Copies: the next drawing replaces the recording.
  std::vector<DrawOperation> strokes() const {
    // A new progress only asks for a redraw, so the recording is current only after settling.
    world.settle();
    std::vector<DrawOperation> copies;
    for (const DrawOperation* op : circle->layer()->drawing()->operationsOfKind(DrawOperation::Kind::strokePath)) {
      copies.push_back(*op);
    }
    return copies;
  }

  tarlin::test::UiWorld world;
  std::shared_ptr<KVStatusBigCircleView> circle;
  std::vector<double> heard;
  // Declared last, so it is destroyed before the list and the circle that its callback and signal
  // belong to.
  std::unique_ptr<base::Subscription> subscription;
};

TEST_F(KVStatusBigCircleViewTest, IsSquareWithTheGradientColoursAndTheDotLayer) {
  EXPECT_EQ(circle->frame(), Rect::make(0, 0, 200, 200));
  // The width decides the side again: 150 by 10 becomes 150 by 150.
  circle->setFrame(Rect::make(5, 5, 150, 10));
  EXPECT_EQ(circle->frame(), Rect::make(5, 5, 150, 150));
  EXPECT_EQ(circle->intrinsicContentSize().width, platform::ui::View::kNoIntrinsicMetric);
  EXPECT_NEAR(circle->beginR(), 0xed / 255.0, 1e-6);
  EXPECT_NEAR(circle->endB(), 0x12 / 255.0, 1e-6);
  EXPECT_EQ(circle->trackPointLayer()->fillColor(), Color::black().withAlpha(0.32));
  // The value is held in single precision, so an exact comparison with the double 0.3 would fail.
  EXPECT_EQ(circle->animationDuration(), static_cast<float>(0.3)) << "until the first change";
}

// The speed is 0.35 of a turn per second: 0.2 to 0.9 takes 0.7 / 0.35 = 2 s in either direction.
// From 0 to 1.5 would take about 4.3 s and is cut to 3.
TEST_F(KVStatusBigCircleViewTest, AChangeLastsItsDistanceOverTheSpeedAtMostThreeSeconds) {
  struct Case {
    double from, to, seconds;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (const Case& c : std::vector<Case>{{0.2, 0.9, 2.0},
                                         {0.9, 0.2, 2.0},
                                         {0.5, 0.535, 0.1},
                                         {kMinimum, 2, 3},
                                         {0, 1.5, 3},
                                         {0.5, nan, (0.5 - kMinimum) / 0.35},
                                         {0.5, infinity, (0.5 - kMinimum) / 0.35},
                                         {0.5, -1, (0.5 - kMinimum) / 0.35}}) {
    // Placed without animation, so the change that follows is measured from a known target.
    circle->setProgressAnimated(c.from, false);
    circle->setProgressAnimated(c.to, true);
    EXPECT_NEAR(circle->animationDuration(), c.seconds, 1e-9) << c.from << " -> " << c.to;
    // Two frames short of the end the change must still be running, which catches a duration that
    // is reported but not kept to.
    world.advance(c.seconds - 2 * kFrame);
    EXPECT_TRUE(circle->isAnimatingChange()) << c.from << " -> " << c.to;
    world.advance(4 * kFrame);  // the first frame at or after the end stops it, whatever the frames' phase
    EXPECT_FALSE(circle->isAnimatingChange()) << c.from << " -> " << c.to;
    EXPECT_TRUE(std::isfinite(circle->realTimeProgress()));
  }
  EXPECT_EQ(circle->progress(), kMinimum) << "a progress that is not a number shows as none";
}

TEST_F(KVStatusBigCircleViewTest, ObserversHearTheTargetFirstThenTheFramesThenTheTargetAgain) {
  // Without animation a change is heard once, with no frames in between.
  circle->setProgressAnimated(0.2, false);
  ASSERT_EQ(heard, std::vector<double>{0.2});
  heard.clear();
  circle->setProgressAnimated(0.9, true);
  ASSERT_EQ(heard, std::vector<double>{0.9}) << "the target at once";
  world.advance(2.1);
  // Two seconds hold about 120 frames; asking for 100 leaves room for the phase of the first and
  // last.
  ASSERT_GE(heard.size(), 100u) << "a value each frame of 2 s";
  EXPECT_EQ(heard.back(), 0.9);
  EXPECT_GT(heard[1], 0.2);
  EXPECT_LT(heard[1], 0.2 + 0.35 * 2 * kFrame) << "the frames start from the old target";
  // Starts at 2 because the first value heard is the target, which lies above the frames after it.
  // The last value is skipped as it repeats the target.
  for (size_t i = 2; i + 1 < heard.size(); ++i) ASSERT_GT(heard[i], heard[i - 1]) << i;
  EXPECT_EQ(circle->realTimeProgress(), 0.9);

  heard.clear();
  const int draws = circle->displayCount();
  // Both ways of setting are tried with the present target, since either could send or draw
  // without need.
  circle->setProgressAnimated(0.9, true);
  circle->setProgressAnimated(0.9, false);
  world.advance(0.5);
  EXPECT_TRUE(heard.empty()) << "an unchanged value says nothing";
  EXPECT_EQ(circle->displayCount(), draws) << "and draws nothing";
}

TEST_F(KVStatusBigCircleViewTest, ANewChangeIsTimedFromThePreviousTargetAndAPlainSetStopsTheRunningOne) {
  circle->setProgressAnimated(0.2, false);
  circle->setProgressAnimated(0.9, true);
  world.advance(1);
  const double midway = circle->realTimeProgress();
  // One second at 0.35 from 0.2 gives 0.55, give or take one frame.
  EXPECT_NEAR(midway, 0.55, 0.35 * kFrame);
  heard.clear();
  // The new target equals the value now shown, yet the change still lasts a second: it runs from
  // the old target 0.9 down to 0.55.
  circle->setProgressAnimated(0.55, true);
  EXPECT_NEAR(circle->animationDuration(), 0.35 / 0.35, 1e-9) << "from 0.9, not from where the arc is";
  world.advance(1.5 * kFrame);
  ASSERT_GE(heard.size(), 2u);
  EXPECT_LT(heard[1], 0.9);
  EXPECT_GT(heard[1], 0.9 - 0.35 * 2 * kFrame) << "jumps back to the old target's path";

  circle->setProgressAnimated(0.3, false);
  EXPECT_FALSE(circle->isAnimatingChange());
  // Gives a leftover frame of the stopped change time to overwrite 0.3.
  world.advance(1);
  EXPECT_EQ(circle->realTimeProgress(), 0.3);
}

TEST_F(KVStatusBigCircleViewTest, DrawsOneStartColourArcBelowAnEighthAndEightyShadedArcsAbove) {
  // The side less the line width of 10, halved: 95. The line then stays inside the bounds, with
  // its middle 5 points from the edge.
  const double r = (200 - 10) / 2.0;
  // Below 0.125 the arc is too short for shading and is drawn in one piece.
  circle->setProgressAnimated(0.1, false);
  auto plain = strokes();
  ASSERT_EQ(plain.size(), 2u) << "the arc and its head";
  EXPECT_EQ(plain[0].state.strokeColor, (Color{circle->beginR(), circle->beginG(), circle->beginB(), 1}));
  EXPECT_EQ(plain[0].state.lineWidth, 10);
  EXPECT_EQ(plain[1].state.strokeColor, plain[0].state.strokeColor) << "the head in the start colour too";
  ASSERT_TRUE(plain[1].state.shadow);
  EXPECT_EQ(plain[1].state.shadow->color, Color::black().withAlpha(0.4));

  circle->setProgressAnimated(0.5, false);
  auto shaded = strokes();
  ASSERT_EQ(shaded.size(), 81u) << "80 arcs and the head";
  EXPECT_EQ(shaded[0].state.strokeColor, plain[0].state.strokeColor);
  // Arc i is coloured i / 80 of the way, so the last one stops at 79 / 80 and only the head has
  // the full end colour.
  EXPECT_NEAR(shaded[79].state.strokeColor.red, circle->beginR() + 79.0 / 80 * (circle->endR() - circle->beginR()),
              1e-12);
  EXPECT_EQ(shaded[80].state.strokeColor, (Color{circle->endR(), circle->endG(), circle->endB(), 1}));
  // At six o'clock the head's shadow falls (0, 1.5) turned by the end angle.
  EXPECT_NEAR(shaded[80].state.shadow->offset.width, -1.5, 1e-9);
  // Half a turn from twelve ends at an angle of pi / 2, which turns (0, 1.5) into (-1.5, 0).
  EXPECT_NEAR(shaded[80].state.shadow->offset.height, 0, 1e-9);
  const auto dot = circle->trackPointLayer()->path().bounds();
  EXPECT_NEAR(dot.origin.x + dot.size.width / 2, 100, 1e-6);
  EXPECT_NEAR(dot.origin.y + dot.size.height / 2, 100 + r, 1e-6) << "the dot at six o'clock";
  EXPECT_NEAR(dot.size.width, 7, 1e-6);
  // Rendered at two pixels a point, hence the doubled coordinates in the pixel checks.
  auto image = platform::ui::Renderer::imageOfView(*circle, 2, world.now());
  ASSERT_TRUE(image.ok());
  tarlin::test::UiDriver::keepRendering(image.value(), "big-circle-half");
  // The arc comes clockwise down the right side, so a point 8 to the right of the bottom is drawn
  // shortly before the tip.
  const auto head = image.value().pixel(2 * 108, 2 * 195);  // on the arc just before its tip
  const auto tip = image.value().pixel(2 * 100, 2 * 195);   // the dot
  EXPECT_GT(head.r, 200);
  EXPECT_LT(tip.r, head.r - 40) << "the dot darkens the tip";
  const auto start = image.value().pixel(2 * 103, 2 * 5);  // just right of twelve: the start colour
  EXPECT_GT(start.g, head.g) << "shaded from the start colour (more green) to the stop colour";

  // Of one and a half turns only the stretch from 0.5 to 1.5 is drawn, with the same 80 arcs and
  // head as for half a turn. The dot lands at six o'clock again.
  circle->setProgressAnimated(1.5, false);
  auto beyond = strokes();
  ASSERT_EQ(beyond.size(), 81u);
  const auto first = beyond[0].path.bounds();
  EXPECT_GT(first.origin.y, 100) << "only the last turn: it starts at six o'clock, not at the top";
  const auto beyondDot = circle->trackPointLayer()->path().bounds();
  EXPECT_NEAR(beyondDot.origin.y + beyondDot.size.height / 2, 100 + r, 1e-6);
}

TEST_F(KVStatusBigCircleViewTest, TheMinimumShowsAShortArcAndTheDotJustRightOfTwelve) {
  circle->setProgressAnimated(0, false);
  EXPECT_EQ(circle->progress(), kMinimum);
  world.settle();
  auto image = platform::ui::Renderer::imageOfView(*circle, 2, world.now());
  ASSERT_TRUE(image.ok());
  tarlin::test::UiDriver::keepRendering(image.value(), "big-circle-minimum");
  const auto dot = circle->trackPointLayer()->path().bounds();
  // Angles count from three o'clock, so a quarter turn is taken off to start at twelve.
  const double angle = 2 * kPi * kMinimum - kPi / 2;
  // 3.5 is half the dot's width of 7 and turns the left edge into the centre.
  EXPECT_NEAR(dot.origin.x + 3.5, 100 + 95 * std::cos(angle), 1e-6);
  const auto arc = image.value().pixel(2 * 101, 2 * 5);  // on the arc just right of twelve
  EXPECT_GT(arc.r, 200);
  EXPECT_LT(arc.b, 80) << "orange";
  // With the minimum set, the arc ends long before three o'clock, and the view paints no track or
  // background of its own there.
  const auto open = image.value().pixel(2 * 195, 2 * 100);  // three o'clock: nothing drawn
  EXPECT_EQ(open.a, 0);
}

TEST_F(KVStatusBigCircleViewTest, TheWavePulsesFifteenTimesOnceAndEndsOnDemand) {
  circle->startWaveAnimation();
  auto wave = circle->waveLayer();
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->position(), (platform::ui::Point{100, 100}));
  EXPECT_EQ(wave->strokeColor(), Color::white().withAlpha(0.16));
  auto group = std::dynamic_pointer_cast<platform::ui::AnimationGroup>(
      wave->animationForKey(KVStatusBigCircleView::kWaveAnimationKey));
  ASSERT_TRUE(group);
  // Fifteen pulses of 1.5 s each make 22.5 s.
  EXPECT_EQ(group->duration, 22.5);
  ASSERT_EQ(group->animations.size(), 2u);
  EXPECT_EQ(group->animations[0]->repeatCount, 15);
  // The same animation object must still be there, since a second start would otherwise throw the
  // wave back to its beginning.
  circle->startWaveAnimation();
  EXPECT_EQ(wave->animationForKey(KVStatusBigCircleView::kWaveAnimationKey), group) << "a running wave is kept";
  world.settle();
  EXPECT_FALSE(wave->isHidden());
  // Half of one 1.5 s pulse, where the opacity has fallen to 0.5 and the scale has grown to 1.1.
  world.advance(0.75);
  const auto opacity = wave->presentationValue("opacity", world.now());
  ASSERT_TRUE(opacity);
  EXPECT_NEAR(std::get<double>(*opacity), 0.5, 0.02) << "half faded half way through a cycle";
  const auto scale = wave->presentationValue("transform.scale.x", world.now());
  ASSERT_TRUE(scale);
  EXPECT_NEAR(std::get<double>(*scale), 1.1, 0.01);

  // Ending takes both steps: the layer is hidden and its animation removed, so a later start finds
  // no running wave to keep.
  circle->endWaveAnimation();
  EXPECT_TRUE(wave->isHidden());
  EXPECT_EQ(wave->animationForKey(KVStatusBigCircleView::kWaveAnimationKey), nullptr);
}

TEST(KVStatusBigCircleBackgroundTest, AFaintFullRingInsideTheBounds) {
  tarlin::test::UiWorld world;
  auto track = KVStatusBigCircleBackground::create(Rect::make(0, 0, 100, 100));
  world.keyWindow()->addSubview(track);
  world.settle();
  EXPECT_EQ(track->backgroundLayer()->frame(), track->bounds());
  EXPECT_EQ(track->backgroundLayer()->strokeColor(), Color::white().withAlpha(0.05));
  const auto box = track->backgroundLayer()->path().bounds();
  // A path 90 wide in bounds of 100 leaves 5 points free on either side.
  EXPECT_NEAR(box.size.width, 90, 1e-6);
}

}  // namespace
