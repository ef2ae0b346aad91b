/*
 * Runs the energy card and the field of thirteen stars in a simulated window and samples their
 * animations at chosen instants. shownCard() and shownStars() attach a view and settle it; a test
 * then starts an animation and either advances the world's clock or asks for the value at a given
 * time. Two states are kept apart throughout: the model, read through position() and
 * valueForKeyPath(), and what is on screen, read through presentationValue(). The last test covers
 * how groups get their length, fill mode and key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "energy/AnimatedLayersView.h"
#include "energy/KVSparklingView.h"
#include "energy/TLShowEnergyView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;

constexpr double kPi = std::numbers::pi;
// The 4.7-inch phone of the UI world.
constexpr double W = 375, H = 667;

// A missing value or one of another type becomes NaN, which fails any EXPECT_NEAR instead of
// throwing from std::get.
double number(const std::optional<LayerValue>& value) {
  return value && std::holds_alternative<double>(*value) ? std::get<double>(*value) : std::nan("");
}
// The fallback serves the same end as NaN above: it lies so far off that no expected position
// comes near it.
Point point(const std::optional<LayerValue>& value) {
  return value && std::holds_alternative<Point>(*value) ? std::get<Point>(*value) : Point{-1e9, -1e9};
}

class EnergyAnimationsTest : public ::testing::Test {
 protected:
  tarlin::test::UiWorld world;
  // Has to stay below world, since members are initialised in the order of their declaration and
  // this one reads the world.
  std::shared_ptr<Window> window = world.keyWindow();

  std::shared_ptr<TLShowEnergyView> shownCard() {
    auto card = TLShowEnergyView::create(window->bounds());
    window->addSubview(card);
    world.settle();
    return card;
  }
  std::shared_ptr<KVSparklingView> shownStars(const Rect& frame) {
    auto stars = KVSparklingView::create(frame);
    window->addSubview(stars);
    world.settle();
    return stars;
  }
};

TEST_F(EnergyAnimationsTest, TheCardWaitsAboveTheScreenTiltedUntilItDrops) {
  auto card = shownCard();
  ASSERT_EQ(card->layers.size(), 1u);
  const auto& layer = card->layers.at("aLayer");
  EXPECT_EQ(layer->name, "aLayer");
  EXPECT_EQ(card->layer()->sublayers(), std::vector<std::shared_ptr<Layer>>{layer});
  ASSERT_TRUE(layer->contents());
  EXPECT_EQ(layer->contents()->name(), "status_pop_changesuccess");
  EXPECT_EQ(layer->backgroundColor(), Color::black().withAlpha(0));
  EXPECT_NEAR(number(layer->valueForKeyPath("transform.rotation.z")), kPi / 4, 1e-12);
  EXPECT_EQ(layer->bounds().size, (Size{270, 360}));
  // The fractions place the upper left corner of the untilted card, and half its size of 270 by
  // 360 leads to the centre. For y that is -342.2 + 180 = -162.2, above the top edge.
  EXPECT_NEAR(layer->position().x, 0.18016 * W + 135, 1e-9);
  EXPECT_NEAR(layer->position().y, -0.51308 * H + 180, 1e-9);
  // With this flag set, a completed drop writes its final values into the model layer. The stars
  // have it cleared.
  EXPECT_TRUE(card->updateLayerValueForCompletedAnimation);

  // The card's frame comes from the screen, whatever the view's size.
  card->setFrame(Rect::make(10, 10, 100, 50));
  world.settle();
  EXPECT_NEAR(layer->position().x, 0.18016 * W + 135, 1e-9);
  EXPECT_TRUE(UiDriver::runningAnimations(*card).empty());
}

TEST_F(EnergyAnimationsTest, TheCardDropsInSwingsAndCompletesOnceAfterEightTenths) {
  auto card = shownCard();
  const auto& layer = card->layers.at("aLayer");
  std::vector<bool> calls;
  // Each call is recorded rather than just the last, so that a second completion would show up as
  // a longer list.
  card->addShowEnergyAnimationAnimationCompletionBlock([&calls](bool finished) { calls.push_back(finished); });
  EXPECT_EQ(UiDriver::runningAnimations(*card),
            (std::vector<std::string>{"Layer/showEnergyAnimation", "aLayer/aLayerShowEnergyAnimationAnim"}));
  auto group = std::dynamic_pointer_cast<AnimationGroup>(layer->animationForKey("aLayerShowEnergyAnimationAnim"));
  ASSERT_TRUE(group);
  EXPECT_DOUBLE_EQ(group->duration, 0.44);
  EXPECT_EQ(group->fillMode, FillMode::forwards);
  EXPECT_FALSE(group->removedOnCompletion);
  // This animation sits on the view's own layer and serves as a timer: the card moves for 0.44
  // seconds, but the completion block waits for the full 0.8.
  auto timer = card->layer()->animationForKey("showEnergyAnimation");
  ASSERT_TRUE(timer);
  EXPECT_DOUBLE_EQ(timer->duration, 0.8);
  EXPECT_EQ(card->completionBlocks.size(), 1u);

  const double start = world.now();
  struct Instant {
    double at;
    Point position;
    double rotation;
  };
  // Rotation has key frames at 0.545 and 0.727 of the 0.44 seconds, that is at about 0.240 and
  // 0.320 seconds. The heights listed for these two instants are not compared; see the condition
  // in the loop.
  const Instant instants[] = {
      {0, {0.5 * W, -0.23952 * H}, kPi / 4},
      {0.545 * 0.44, {0.5 * W, 0.5 * H}, 0},              // straight in the centre
      {0.727 * 0.44, {0.5 * W, 0.56886 * H}, -kPi / 30},  // the overshoot, tilted -6 degrees
      {0.44, {0.5 * W, 0.5 * H}, 0},
      {0.6, {0.5 * W, 0.5 * H}, 0},  // at rest by the forwards fill
  };
  for (const Instant& i : instants) {
    const double t = start + i.at;
    // The position follows its curve in time, so its key frames fall at other instants.
    EXPECT_NEAR(number(layer->presentationValue("transform.rotation.z", t)), i.rotation, 1e-6) << i.at;
    // Only the start and the rest position can be compared directly, as the timing curve leaves
    // them in place.
    if (i.at == 0 || i.at >= 0.44) {
      EXPECT_NEAR(point(layer->presentationValue("position", t)).y, i.position.y, 1e-6) << i.at;
    }
    EXPECT_NEAR(point(layer->presentationValue("position", t)).x, 0.5 * W, 1e-6) << i.at;
  }
  // The timing curve paces the whole path, not each piece of it.
  const double progress = TimingFunction{0.2, 0.006, 0.5, 0.993}.apply(0.1 / 0.44);
  EXPECT_NEAR(point(layer->presentationValue("position", start + 0.1)).y,
              -0.23952 * H + progress / 0.545 * (0.5 + 0.23952) * H, 1e-6);

  // The two steps enclose the end of the timer: at 0.79 seconds nothing has been called, at 0.81
  // the block has run.
  world.advance(0.79);
  EXPECT_TRUE(calls.empty());
  world.advance(0.02);
  EXPECT_EQ(calls, std::vector<bool>{true});
  // The resting place became the model; the card's animation is gone.
  EXPECT_NEAR(layer->position().y, 0.5 * H, 1e-6);
  EXPECT_NEAR(number(layer->valueForKeyPath("transform.rotation.z")), 0, 1e-6);
  EXPECT_TRUE(UiDriver::runningAnimations(*card).empty());
  EXPECT_TRUE(card->completionBlocks.empty());
  // A longer wait shows that the block is not called again.
  world.advance(2);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(EnergyAnimationsTest, WithoutABlockNothingIsCalledAndTheCardRestsByItsFill) {
  auto card = shownCard();
  const auto& layer = card->layers.at("aLayer");
  // Without a block no timer animation is added, only the card's own group. That group is not
  // removed on completion, so it is still listed after 3 seconds and its forwards fill alone holds
  // the card in the centre.
  card->addShowEnergyAnimationAnimation();
  EXPECT_EQ(UiDriver::runningAnimations(*card), std::vector<std::string>{"aLayer/aLayerShowEnergyAnimationAnim"});
  EXPECT_TRUE(card->completionBlocks.empty());
  world.advance(3);
  EXPECT_EQ(UiDriver::runningAnimations(*card), std::vector<std::string>{"aLayer/aLayerShowEnergyAnimationAnim"});
  EXPECT_NEAR(point(layer->presentationValue("position", world.now())).y, 0.5 * H, 1e-6);
  EXPECT_NEAR(layer->position().y, -0.51308 * H + 180, 1e-9) << "the model stays where it was";
}

TEST_F(EnergyAnimationsTest, ACardThatLeavesTheWindowEarlyCompletesWithNoAndKeepsItsModel) {
  auto card = shownCard();
  const auto& layer = card->layers.at("aLayer");
  std::vector<bool> calls;
  card->addShowEnergyAnimationAnimationCompletionBlock([&calls](bool finished) { calls.push_back(finished); });
  world.advance(0.3);
  // At 0.3 seconds the timer is still running. Removal ends it at once, so the block is called
  // with false before this call returns, and the final values are not written to the model. The
  // local pointer keeps the card alive for the checks below.
  card->removeFromSuperview();
  EXPECT_EQ(calls, std::vector<bool>{false});
  EXPECT_NEAR(layer->position().y, -0.51308 * H + 180, 1e-9);
  // Moves past the 0.8 seconds at which the timer would have ended, to catch a second call.
  world.advance(1);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(EnergyAnimationsTest, EachViewActsOnlyOnItsOwnAnimationIdentifier) {
  auto card = shownCard();
  auto stars = shownStars(window->bounds());
  card->addShowEnergyAnimationAnimation();
  stars->addSparklingAnimationAnimation();
  // After a second the card's group rests at its end while its model is still at the start. An
  // update wrongly accepted below would therefore move the model from -162.2 to 333.5 and be
  // noticed.
  world.advance(1);
  const double modelY = card->layers.at("aLayer")->position().y;
  // "showEnergy" is only the beginning of the card's identifier and the empty string a prefix of
  // it, so the match has to be on the whole identifier.
  for (const char* foreign : {"sparklingAnimation", "", "showEnergy"}) {
    card->updateLayerValuesForAnimationId(foreign);
    card->removeAnimationsForAnimationId(foreign);
  }
  stars->updateLayerValuesForAnimationId("showEnergyAnimation");
  stars->removeAnimationsForAnimationId("showEnergyAnimation");
  EXPECT_EQ(card->layers.at("aLayer")->position().y, modelY);
  EXPECT_EQ(UiDriver::runningAnimations(*card).size(), 1u);
  EXPECT_EQ(UiDriver::runningAnimations(*stars).size(), 13u);

  stars->removeAnimationsForAnimationId("sparklingAnimation");
  EXPECT_TRUE(UiDriver::runningAnimations(*stars).empty());
  card->removeAllAnimations();
  EXPECT_TRUE(UiDriver::runningAnimations(*card).empty());
}

TEST_F(EnergyAnimationsTest, ThirteenInvisibleStarsSitAtFractionsOfTheViewAndFollowItsSize) {
  auto stars = shownStars(Rect::make(0, 0, 300, 500));
  const std::vector<std::string> order = {"aLayer2", "aLayer3", "aLayer4", "aLayer5", "aLayer6", "aLayer7", "aLayer8",
                                          "bLayer",  "bLayer2", "bLayer3", "bLayer4", "bLayer5", "bLayer6"};
  EXPECT_EQ(KVSparklingView::starIdentifiers(), order);
  ASSERT_EQ(stars->layer()->sublayers().size(), 13u);
  // Sublayer order, layer names and the keys of the map have to agree, since animations are listed
  // in this order and looked up by these names.
  for (size_t i = 0; i < order.size(); ++i) {
    const auto& star = stars->layer()->sublayers()[i];
    EXPECT_EQ(star->name, order[i]);
    EXPECT_EQ(stars->layers.at(order[i]), star);
    // The model opacity is zero, so a star can be seen only while an animation raises its
    // presentation value.
    EXPECT_EQ(star->opacity(), 0);
    EXPECT_EQ(star->contentsGravity(), ContentsGravity::resizeAspect);
    ASSERT_TRUE(star->contents());
    EXPECT_EQ(star->contents()->name(), "status_pop_changesuccess_white_star");
  }
  EXPECT_FALSE(stars->updateLayerValueForCompletedAnimation);
  // One star stands for the rest. In a view of 300 by 500 its origin is (191.685, 131.075) and its
  // size 23.937 by 22.455; width and height scale separately.
  const auto& aLayer4 = stars->layers.at("aLayer4");
  auto expectFrame = [&](double width, double height) {
    const Rect frame = aLayer4->frame();
    EXPECT_NEAR(frame.origin.x, 0.63895 * width, 1e-9);
    EXPECT_NEAR(frame.origin.y, 0.26215 * height, 1e-9);
    EXPECT_NEAR(frame.size.width, 0.07979 * width, 1e-9);
    EXPECT_NEAR(frame.size.height, 0.04491 * height, 1e-9);
  };
  expectFrame(300, 500);
  stars->addSparklingAnimationAnimation();
  world.advance(0.5);
  // Also while they twinkle, and without an animation of their own.
  stars->setFrame(Rect::make(0, 0, 600, 400));
  expectFrame(600, 400);
  stars->setBounds(Rect::make(0, 0, 200, 100));
  expectFrame(200, 100);
  // Still one animation for each star: resizing neither stopped the twinkling nor added animations
  // for the move.
  EXPECT_EQ(UiDriver::runningAnimations(*stars).size(), 13u);
}

TEST_F(EnergyAnimationsTest, EachStarTwinklesWithItsOwnPeriodForEver) {
  auto stars = shownStars(window->bounds());
  stars->addSparklingAnimationAnimation();
  const double start = world.now();
  std::vector<std::string> expected;
  for (const std::string& id : KVSparklingView::starIdentifiers()) {
    expected.push_back(id + "/" + id + "SparklingAnimationAnim");
  }
  EXPECT_EQ(UiDriver::runningAnimations(*stars), expected);

  struct Period {
    const char* id;
    double period;
    double opacityBegin, peakTime, peak;  // the first peak of the opacity
  };
  // The peak time is written as a fraction of a duration and counts from the begin. aLayer2 begins
  // at 0.535 seconds and peaks 0.369 * 1.06 = 0.391 seconds later, at 0.926, with an opacity of
  // 0.3. The period differs from star to star, so they drift out of step.
  const Period periods[] = {
      {"aLayer2", 1.597, 0.535, 0.369 * 1.06, 0.3},   {"aLayer3", 2.107, 0.847, 0.397 * 1.26, 0.32},
      {"aLayer4", 1.137, 0.345, 0.491 * 0.792, 0.32}, {"aLayer5", 2.319, 0.799, 0.247 * 1.52, 0.8},
      {"aLayer6", 1.98, 0.558, 0.24 * 1.42, 0.3},     {"aLayer7", 1.739, 0.675, 0.524 * 1.06, 0.8},
      {"aLayer8", 2.701, 0.9, 0.426 * 1.79, 0.1},     {"bLayer", 2.513, 0.902, 0.668 * 1.61, 0.3},
      {"bLayer2", 2.292, 0.772, 0.538 * 1.52, 0.34},  {"bLayer3", 1.826, 0.575, 0.501 * 1.25, 0.6},
      {"bLayer4", 2.67, 1, 0.342 * 1.67, 0.5},        {"bLayer5", 2.37, 1.19, 0.503 * 1.18, 0.6},
      {"bLayer6", 2.05, 0.81, 0.511 * 1.24, 0.2},
  };
  for (const Period& p : periods) {
    SCOPED_TRACE(p.id);
    const auto& star = stars->layers.at(p.id);
    auto group =
        std::dynamic_pointer_cast<AnimationGroup>(star->animationForKey(std::string(p.id) + "SparklingAnimationAnim"));
    ASSERT_TRUE(group);
    EXPECT_NEAR(group->duration, p.period, 1e-9);
    EXPECT_TRUE(std::isinf(group->repeatCount));
    ASSERT_EQ(group->animations.size(), 2u);
    // Invisible before its begin, at its peak on time, and again a period later.
    for (double cycle : {0.0, 1.0, 7.0}) {
      // The clock doesn't move in this loop; presentationValue works out the value for the instant
      // it is given. Cycle 7 would reveal a small error in the period, as it counts seven times
      // there.
      const double base = start + cycle * p.period;
      EXPECT_NEAR(number(star->presentationValue("opacity", base + p.opacityBegin - 0.01)), 0, 1e-9) << cycle;
      EXPECT_NEAR(number(star->presentationValue("opacity", base + p.opacityBegin + p.peakTime)), p.peak, 1e-6)
          << cycle;
    }
  }
  // The scale is uniform in x and y and leaves z alone.
  const auto& aLayer5 = stars->layers.at("aLayer5");
  // The scale of aLayer5 is sampled at the instant of its opacity peak, 0.799 + 0.375 = 1.174
  // seconds, where it stands at 0.6.
  auto transform = aLayer5->presentationValue("transform", start + 0.799 + 0.247 * 1.52);
  ASSERT_TRUE(transform && std::holds_alternative<Transform3D>(*transform));
  const Transform3D scale = std::get<Transform3D>(*transform);
  EXPECT_NEAR(scale.m11, 0.6, 1e-6);
  EXPECT_NEAR(scale.m22, 0.6, 1e-6);
  EXPECT_EQ(scale.m33, 1);
  // Two minutes are many periods of even the slowest star, 2.701 seconds, and none of the
  // animations may have ended.
  world.advance(120);
  EXPECT_EQ(UiDriver::runningAnimations(*stars).size(), 13u);
}

TEST_F(EnergyAnimationsTest, AGroupLastsAsLongAsItsLongestMember) {
  auto member = [](double begin, double duration, double repeat, bool reverses) {
    auto animation = BasicAnimation::withKeyPath("opacity");
    animation->beginTime = begin;
    animation->duration = duration;
    animation->repeatCount = repeat;
    animation->autoreverses = reverses;
    return std::static_pointer_cast<Animation>(animation);
  };
  struct Case {
    std::vector<std::shared_ptr<Animation>> members;
    double duration;
  };
  // A member ends at its begin plus its duration times its repetitions, doubled when it reverses,
  // and the latest end counts. The first case compares 0.5 + 1 = 1.5 with 1.2. In the third, half
  // a repetition counts as one, so 0.2 + 1 * 2 = 2.2. A member that repeats for ever gives a
  // finite 1000, and no members give 0.
  const Case cases[] = {
      {{member(0.5, 1, 0, false), member(0, 1.2, 0, false)}, 1.5},
      {{member(0.2, 1, 3, false)}, 3.2},
      {{member(0.2, 1, 0.5, true)}, 2.2},  // at least one repetition, twice when it reverses
      {{member(0, 1, Animation::kForever, false), member(0, 2, 0, false)}, 1000},
      {{}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(energy::AnimatedLayersView::groupAnimations(c.members, std::nullopt)->duration, c.duration);
  }
  // A given fill mode goes to the group and to its member, and the group then stays after its end;
  // otherwise the fill would vanish with it. Without one the group keeps the plain defaults and is
  // removed.
  auto filled = energy::AnimatedLayersView::groupAnimations({member(0, 1, 0, false)}, FillMode::forwards);
  EXPECT_EQ(filled->fillMode, FillMode::forwards);
  EXPECT_FALSE(filled->removedOnCompletion);
  EXPECT_EQ(filled->animations[0]->fillMode, FillMode::forwards);
  auto plain = energy::AnimatedLayersView::groupAnimations({member(0, 1, 0, false)}, std::nullopt);
  EXPECT_EQ(plain->fillMode, FillMode::removed);
  EXPECT_TRUE(plain->removedOnCompletion);
  // The key joins the layer's name, the identifier with its first letter raised to a capital, and
  // "Anim". The tests above look animations up by keys of this form.
  EXPECT_EQ(energy::AnimatedLayersView::animationKey("bLayer3", "sparklingAnimation"), "bLayer3SparklingAnimationAnim");
}

}  // namespace
