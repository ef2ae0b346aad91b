/*
 * Exercises a progress ring, a label that counts towards a set progress and a label that counts up
 * to its own text, on a clock that moves when world.advance is called. A test starts a change,
 * steps time and compares progress, text, drawings or layer animations. Two kinds of motion occur:
 * values recomputed as frames pass, which need the clock to advance, and the ring's endless turn,
 * a layer animation that can be sampled at a future time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/views/KVAnimationLabel.h"
#include "ui/hud/KVMDCircularProgressView.h"
#include "ui/views/KVProgressLabel.h"

namespace {

using namespace platform::ui;
using platform::graphics::DrawOperation;

constexpr double kFrame = 1.0 / 60;

class ProgressWidgetsTest : public ::testing::Test {
 protected:
  tarlin::test::UiWorld world;
  std::shared_ptr<Window> window = world.keyWindow();

  // Runs frame by frame, collecting the label's text whenever it changes.
  std::vector<std::string> texts(const Label& label, double seconds) {
    // Starts with the text shown before the first frame, so back() is valid throughout. Equal
    // neighbours collapse: "100", "100", "98" gives two entries.
    std::vector<std::string> seen{label.text()};
    for (double t = 0; t < seconds; t += kFrame) {
      world.advance(kFrame);
      if (label.text() != seen.back()) seen.push_back(label.text());
    }
    return seen;
  }
};

TEST_F(ProgressWidgetsTest, TheRingIsSquare) {
  auto ring = KVMDCircularProgressView::create(Rect::make(10, 20, 100, 60));
  EXPECT_EQ(ring->frame(), Rect::make(10, 20, 100, 100));
  ring->setFrame(Rect::make(0, 0, 80, 10));
  EXPECT_EQ(ring->frame().size, (Size{80, 80}));
  EXPECT_EQ(ring->layer()->sublayers(), (std::vector<std::shared_ptr<Layer>>{
                                            ring->backgroundLayer(), ring->shadowLayer(), ring->trackPointLayer()}));
  EXPECT_EQ(ring->progressGradientColors().size(), 3u);
}

TEST_F(ProgressWidgetsTest, AnAnimatedChangeOfTheRingTakesOneSecondWhateverWasSet) {
  // One duration below and one above the second that the animated call imposes, so honouring
  // either setting would fail.
  for (double setBefore : {0.3, 4.0}) {
    auto ring = KVMDCircularProgressView::create(Rect::make(0, 0, 60, 60));
    window->addSubview(ring);
    ring->setAnimationDuration(setBefore);
    ring->setProgressAnimated(0.5, true);
    EXPECT_EQ(ring->animationDuration(), 1) << setBefore;
    world.advance(0.5);
    // Half of the second brings half of the way to 0.5. Progress grows by 0.5 / 60 a frame, so the
    // tolerance amounts to two frames.
    EXPECT_NEAR(ring->progress(), 0.25, 1.0 / 60) << setBefore;
    const int draws = ring->displayCount();
    // Brings the total to two frames short of 1 s; the three frames below then end one frame past
    // it, so rounding in the summed times cannot decide the result.
    world.advance(0.5 - 2 * kFrame);
    EXPECT_TRUE(ring->isAnimatingChange()) << setBefore << ": still running two frames before 1 s";
    world.advance(3 * kFrame);  // the first frame at or after 1 s ends it
    EXPECT_EQ(ring->progress(), 0.5) << setBefore;
    EXPECT_FALSE(ring->isAnimatingChange());
    EXPECT_GE(ring->displayCount() - draws, 29) << "a redraw every frame while it runs";
    const int settled = ring->displayCount();
    world.advance(1);
    EXPECT_EQ(ring->displayCount(), settled) << "and none after";
    ring->removeFromSuperview();
  }
  auto ring = KVMDCircularProgressView::create(Rect::make(0, 0, 60, 60));
  ring->setAnimationDuration(4);
  ring->setProgressAnimated(0, true);
  EXPECT_EQ(ring->animationDuration(), 1) << "the same value changes only the duration";
  EXPECT_FALSE(ring->isAnimatingChange());
}

TEST_F(ProgressWidgetsTest, IndeterminateTurnsOnceEvery382SecondsAndRestartsFromTheIdentity) {
  auto ring = KVMDCircularProgressView::create(Rect::make(0, 0, 60, 60));
  window->addSubview(ring);
  ring->setIndeterminate(true);
  EXPECT_DOUBLE_EQ(ring->progress(), 0.618);
  const double start = world.now();
  const auto angle = [&](double at) {
    return std::get<double>(*ring->layer()->presentationValue("transform.rotation.z", at));
  };
  // A quarter of 3.82 s is 0.955 s, where a linear full turn has reached pi / 2. One period later,
  // at 4.775 s, the same angle must return.
  EXPECT_NEAR(angle(start + 3.82 / 4), std::numbers::pi / 2, 1e-6);
  EXPECT_NEAR(angle(start + 3.82 + 3.82 / 4), std::numbers::pi / 2, 1e-6) << "again and again";
  // After 1 s the ring has turned by 2 pi / 3.82, about 1.64 radians, so an angle of 0 after the
  // second call proves a fresh start.
  world.advance(1);
  ring->setIndeterminate(true);
  EXPECT_NEAR(angle(world.now()), 0, 1e-9) << "set on twice: from the identity";
  ring->setIndeterminate(false);
  EXPECT_EQ(ring->layer()->animationForKey(KVMDCircularProgressView::kIndeterminateAnimationKey), nullptr);
}

TEST_F(ProgressWidgetsTest, TheRingDrawsAGradientClippedToItsArcAndAKnobFromItsOwnPixels) {
  auto ring = KVMDCircularProgressView::create(Rect::make(0, 0, 60, 60));
  ring->setBackgroundColor(Color::white());
  window->addSubview(ring);
  ring->setProgressAnimated(0.25, false);
  world.settle();
  const auto& drawing = ring->layer()->drawing();
  ASSERT_NE(drawing, nullptr);
  const auto gradients = drawing->operationsOfKind(DrawOperation::Kind::linearGradient);
  ASSERT_EQ(gradients.size(), 1u);
  EXPECT_EQ(gradients[0]->start, (Point{30, 0}));
  EXPECT_EQ(gradients[0]->end, (Point{0, 30}));
  ASSERT_EQ(gradients[0]->state.clips.size(), 1u) << "clipped to the stroked arc";
  EXPECT_EQ(ring->backgroundLayer()->frame(), ring->bounds());

  auto image = Renderer::imageOfView(*ring, 2, world.now());
  ASSERT_TRUE(image.ok());
  tarlin::test::UiDriver::keepRendering(image.value(), "ring");
  // The image has two pixels a point, hence the factors of 2. Point (52, 12) lies 22 right of and
  // 18 above the centre (30, 30), about 28.4 points out and within the first quarter. Point (8,
  // 48) below mirrors it at the same distance, where a progress of 0.25 has not reached.
  const auto arc = image.value().pixel(2 * 52, 2 * 12);  // on the quarter arc at the top right
  EXPECT_GT(arc.r, 200);
  EXPECT_LT(arc.b, 60) << "orange";
  const auto open = image.value().pixel(2 * 8, 2 * 48);  // bottom left: track only
  EXPECT_GT(open.b, 200) << "white shows through the faint track";

  ring->setShowTrackPoint(true);
  world.settle();
  EXPECT_FALSE(ring->trackPointLayer()->path().isEmpty());
  EXPECT_FALSE(ring->shadowLayer()->isHidden());
  ASSERT_TRUE(ring->shadowLayer()->fillColor());
  EXPECT_GT(ring->shadowLayer()->fillColor()->red, 0.5) << "the knob's colour is the arc's, read from the last drawing";
}

TEST_F(ProgressWidgetsTest, AProgressLabelCountsDownNeverBelowItsEndAndContinuesAChange) {
  auto label = KVProgressLabel::create(Rect::make(0, 0, 100, 30));
  window->addSubview(label);
  label->setProgressAnimated(100, false);
  EXPECT_EQ(label->text(), "100");
  label->setIsReverse(true);
  label->setAnimationDuration(0.5);
  label->setProgressAnimated(37, true);
  const auto seen = texts(*label, 0.6);
  // The 0.5 s hold about 30 frames for a fall of 63, roughly two a frame, so more than ten texts
  // show a gradual count.
  ASSERT_GT(seen.size(), 10u);
  EXPECT_EQ(seen.back(), "37");
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_LT(std::stoi(seen[i]), std::stoi(seen[i - 1])) << "falling";
    EXPECT_GE(std::stoi(seen[i]), 37);
  }
  EXPECT_FALSE(label->isAnimatingChange());

  label->setIsReverse(false);
  label->setProgressAnimated(60, true);
  world.advance(0.25);
  const int64_t midway = label->progress();
  EXPECT_GT(midway, 37);
  EXPECT_LT(midway, 60);
  label->setProgressAnimated(80, true);
  world.advance(kFrame);
  EXPECT_GE(label->progress(), midway) << "continues from the current value";
  // From about 48 to 80 in 30 frames is a little over one a frame. A restart from 37 would break
  // the lower bound, a jump to 80 this one.
  EXPECT_LE(label->progress(), midway + 2);
  world.advance(1);
  EXPECT_EQ(label->text(), "80");
}

TEST_F(ProgressWidgetsTest, AProgressLabelWithoutDurationEndsAtOnce) {
  auto label = KVProgressLabel::create();
  window->addSubview(label);
  label->setProgressAnimated(42, true);
  EXPECT_EQ(label->text(), "") << "nothing before the first frame";
  world.advance(kFrame);
  EXPECT_EQ(label->text(), "42");
  EXPECT_EQ(label->progress(), 42);
  EXPECT_FALSE(label->isAnimatingChange());
  auto down = KVProgressLabel::create();
  down->setIsReverse(true);
  down->setProgressAnimated(100, false);
  EXPECT_EQ(down->text(), "100") << "set without animation, either direction";
}

TEST_F(ProgressWidgetsTest, AnAnimationLabelCountsUpInTwentieths) {
  auto label = KVAnimationLabel::create();
  window->addSubview(label);
  label->setText("1234");
  const double start = world.now();
  label->startAnimation();
  std::vector<std::string> seen;
  double lastChange = start;
  for (double t = 0; t < 1.5; t += kFrame) {
    world.advance(kFrame);
    // Until the first change the label still shows its target "1234", so an empty list compares
    // with that; otherwise the starting text would be recorded as a counted value.
    if (label->text() != (seen.empty() ? "1234" : seen.back())) {
      seen.push_back(label->text());
      lastChange = world.now();
    }
  }
  // Steps 0 to 20 of 1234 / 20 = 61.7 are cut to whole numbers: 0, 61, 123, 185 and so on. The
  // first appears at 0.05 s, the last at 0.05 + 20 * 0.05 = 1.05 s.
  ASSERT_EQ(seen.size(), 21u) << "21 values";
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
            (std::vector<std::string>{"0", "61", "123", "185"}));
  EXPECT_EQ(seen.back(), "1234");
  EXPECT_NEAR(lastChange - start, 1.05, kFrame) << "a value every twentieth of a second from 0.05 s on";
  EXPECT_FALSE(label->isAnimating());

  struct Case {
    const char* name;
    std::string text;
    double duration;
    std::string shown;
  };
  // A duration of 0.04 s is shorter than one step of 0.05 s, so nothing is counted. These labels
  // are in no window, yet the 0 for "steps" shows that counting runs there too.
  for (const Case& c : {Case{"no steps keep the text", "1234", 0.04, "1234"},
                        Case{"not a number counts as 0", "steps", 1, "0"}, Case{"no text", "", 1, ""}}) {
    auto other = KVAnimationLabel::create();
    other->setText(c.text);
    other->setAnimationDuration(c.duration);
    other->startAnimation();
    world.advance(2);
    EXPECT_EQ(other->text(), c.shown) << c.name;
  }
  // Leading blanks and a sign are accepted and reading ends at the first other character; a number
  // too large for 64 bits stops at the maximum.
  EXPECT_EQ(KVAnimationLabel::integerValue("  -12ab"), -12);
  EXPECT_EQ(KVAnimationLabel::integerValue("99999999999999999999"), INT64_MAX);
}

TEST_F(ProgressWidgetsTest, RunningWidgetsDoNotOutliveTheirTree) {
  // Filled inside the block, whose end drops the last local owners. A timer or frame callback that
  // held its widget strongly would keep the reference from expiring.
  std::weak_ptr<View> ring, label, counter;
  {
    auto r = KVMDCircularProgressView::create(Rect::make(0, 0, 60, 60));
    auto l = KVProgressLabel::create();
    auto c = KVAnimationLabel::create();
    window->addSubview(r);
    window->addSubview(l);
    window->addSubview(c);
    r->setProgressAnimated(1, true);
    r->setIndeterminate(true);
    l->setAnimationDuration(10);
    l->setProgressAnimated(100, true);
    c->setText("500");
    c->startAnimation();
    ring = r, label = l, counter = c;
    world.advance(0.1);
    r->removeFromSuperview();
    l->removeFromSuperview();
    c->removeFromSuperview();
  }
  EXPECT_TRUE(ring.expired());
  EXPECT_TRUE(label.expired());
  EXPECT_TRUE(counter.expired());
  world.advance(0.2);  // their links and timer find them gone and stop
}

}  // namespace
