// The measuring pop-up: its marks per unit, the pointer's turn and the arc
// for each weight (two steps above 200 kg, the clamp at 300 kg), the number,
// one pop-up on the window, and the ways it closes.
#include "screens/weight/KVWeightMeasurePopView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "WeighingViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "screens/weight/KVScaleCircleView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace weighttest {
namespace {

constexpr double kPi = std::numbers::pi;

// Both callbacks write into one list, so a test sees their order and also that closing one way
// does not report the other.
class Owner : public KVWeightMeasurePopViewDelegate {
 public:
  void scaleNotNearby() override { events.push_back("not nearby"); }
  void measurePopViewDismiss() override { events.push_back("dismissed"); }
  std::vector<std::string> events;
};

class KVWeightMeasurePopViewTest : public WeighingViewsTest {
 protected:
  // Sets the delegate before showing and returns once the opening reset has come to rest, with the
  // pointer at 0 and the arc empty. Without the wait, a test's first angles would mix with the
  // reset's own movement.
  std::shared_ptr<KVWeightMeasurePopView> shown(int64_t kind = KVWeightMeasurePopView::kMeasureTypePopView) {
    auto pop = KVWeightMeasurePopView::initWithFrameMeasureType(world().keyWindow()->bounds(), kind);
    pop->delegate = owner;
    pop->show();
    world().advance(2.5);  // the reset's two turns
    return pop;
  }
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(KVWeightMeasurePopViewTest, MarksShowTwentyFiveKilogramStepsInTheUsersUnitCutToWholeNumbers) {
  // Cut, not rounded: 125 kg is 275.58 pounds and reads 275, and 150 kg is 330.69 and reads 330.
  const std::pair<KVWeightUnit, std::vector<std::string>> cases[] = {
      {KVWeightUnit::kilogram, {"0", "25", "50", "75", "100", "125", "150"}},
      {KVWeightUnit::jin, {"0", "50", "100", "150", "200", "250", "300"}},
      {KVWeightUnit::pound, {"0", "55", "110", "165", "220", "275", "330"}},
  };
  for (const auto& [unit, marks] : cases) {
    // The marks are written while the pop-up is built, so the unit has to be set first.
    useUnit(unit);
    auto pop = KVWeightMeasurePopView::initWithFrameMeasureType(world().keyWindow()->bounds(), 0);
    std::vector<std::string> shown;
    for (const auto& label : pop->dialsLabels) shown.push_back(label ? label->text() : "missing");
    EXPECT_EQ(shown, marks) << static_cast<int>(unit);
  }
}

TEST_F(KVWeightMeasurePopViewTest, EachWeightTurnsThePointerGrowsTheArcAndShowsTheNumber) {
  struct Case {
    double kg;
    double halfTurns;  // where the pointer comes to rest
    double endAngle;   // the arc's target
    std::string number;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The pointer makes half a turn per 200 kg, and the arc ends at 225 - 0.9 * kg: 250 kg gives
  // 1.25 half turns and an end at 0. Above 300 kg everything stays at the values for 300. Negative
  // weights and NaN count as 0.
  const Case cases[] = {
      {68.9, 68.9 / 200, 225 - 0.9 * 68.9, "68.9"},
      {200, 1, 45, "200.0"},
      {250, 1.25, 0, "250.0"},
      {300, 1.5, -45, "300.0"},
      {350, 1.5, -45, "300.0"},
      {-5, 0, 225, "0.0"},
      {nan, 0, 225, "0.0"},
      {0, 0, 225, "0.0"},
  };
  // One pop-up takes all the weights in turn, so each movement starts where the last one ended,
  // including the way back from 300 kg to 0.
  auto pop = shown();
  for (const Case& c : cases) {
    pop->startAnimationWithWeight(c.kg);
    world().advance(2.5);
    EXPECT_NEAR(pop->presentedPointerAngle(), c.halfTurns * kPi, 1e-9) << c.kg;
    EXPECT_DOUBLE_EQ(pop->circleView->endAngle, c.endAngle) << c.kg;
    if (c.endAngle < 225) {
      // The arc covers its span in 60 steps: for 250 kg that is 225 / 60 = 3.75 a step. It may
      // stop up to one step from its end, so the next check allows that much.
      EXPECT_DOUBLE_EQ(pop->circleView->speed, (225 - c.endAngle) / 60) << c.kg;
      EXPECT_NEAR(pop->circleView->startAngle, c.endAngle, pop->circleView->speed)
          << "the arc reached the weight: " << c.kg;
    } else {
      EXPECT_DOUBLE_EQ(pop->circleView->startAngle, 225) << "an empty arc: " << c.kg;
    }
    EXPECT_EQ(pop->weightLabel->text(), c.number + "profile_detail_kg") << c.kg;
  }
}

TEST_F(KVWeightMeasurePopViewTest, AboveTwoHundredKilogramsThePointerTurnsToHalfATurnThenOn) {
  auto pop = shown();
  pop->startAnimationWithWeight(250);
  // The first half turn takes one second at an even pace, so after half of it the pointer stands
  // at a quarter turn.
  world().advance(0.5);
  EXPECT_NEAR(pop->presentedPointerAngle(), kPi / 2, 1e-9) << "half-way to half a turn";
  world().advance(0.5);
  EXPECT_NEAR(pop->presentedPointerAngle(), kPi, 1e-9);
  world().advance(0.5);
  // The second step covers the remaining quarter turn, from 200 to 250 kg. Between the two bounds
  // the pointer must be moving on, not swinging back.
  EXPECT_GT(pop->presentedPointerAngle(), kPi) << "on, the way the weight grows";
  EXPECT_LT(pop->presentedPointerAngle(), 1.25 * kPi);
  world().advance(0.6);
  EXPECT_NEAR(pop->presentedPointerAngle(), 1.25 * kPi, 1e-9);
  // 1.25 half turns and -0.75 half turns are the same direction, a full turn apart. A single
  // rotation to that angle could therefore run the other way round, which the stop at half a turn
  // avoids.
  EXPECT_DOUBLE_EQ(KVWeightMeasurePopView::tangle(250), -0.75);

  // A reading in between replaces the second step.
  pop->startAnimationWithWeight(260);
  world().advance(0.5);
  // Arrives while the pointer is still on its first half turn for 260 kg. If that weight's second
  // step still ran, the pointer would move on towards 1.3 half turns instead of resting at 120 /
  // 200 = 0.6.
  pop->startAnimationWithWeight(120);
  world().advance(2.1);
  EXPECT_NEAR(pop->presentedPointerAngle(), 0.6 * kPi, 1e-9);
}

TEST_F(KVWeightMeasurePopViewTest, TheNumberIsRoundedToTwoDecimalsThenShownWithOneAndTheUnit) {
  // 80 kg is 176.37 pounds, shown as 176.4, and 61.25 kg is exactly 122.5 jin.
  const std::tuple<KVWeightUnit, double, std::string, std::string> cases[] = {
      {KVWeightUnit::pound, 80, "176.4", "profile_detail_pound"},
      {KVWeightUnit::jin, 61.25, "122.5", "profile_detail_jin"},
      // 69.149 is 69.15 first, so it shows 69.2 (69.1 when formatted at once).
      {KVWeightUnit::kilogram, 69.149, "69.2", "profile_detail_kg"},
  };
  for (const auto& [unit, kg, number, name] : cases) {
    useUnit(unit);
    const platform::graphics::AttributedString text = KVWeightMeasurePopView::weightContent(kg);
    EXPECT_EQ(text.string(), number + name) << kg;
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(text.runs()[0].attributes.font, KVAppFonts::avenirNextCondensedDemiBoldOfSize(45));
    EXPECT_EQ(text.runs()[0].attributes.foregroundColor, KVAppColor::kvDarkTextColor());
    EXPECT_EQ(text.runs()[1].attributes.font, KVAppFonts::systemFontOfSize(12));
    EXPECT_EQ(text.runs()[1].attributes.foregroundColor, KVAppColor::kvLightGrayTextColor());
  }
}

TEST_F(KVWeightMeasurePopViewTest, ShowingLeavesOnePopUpAndAnyTouchDismissesItWithAnEmptyDial) {
  auto first = shown();
  auto second = shown();
  // Showing the second pop-up removes the first. The single "dismissed" below proves that this
  // replacement is not reported to the delegate.
  EXPECT_EQ(onKeyWindow("KVWeightMeasurePopView"), (std::vector<std::shared_ptr<platform::ui::View>>{second}));
  second->startAnimationWithWeight(100);
  world().advance(2.5);
  ASSERT_LT(second->circleView->startAngle, 226);
  ASSERT_TRUE(world().driver().tap(second));
  EXPECT_TRUE(onKeyWindow("KVWeightMeasurePopView").empty());
  EXPECT_EQ(owner->events, std::vector<std::string>{"dismissed"});
  // The test still holds the removed pop-up, so its closing animation can be followed to the end.
  world().advance(2.5);
  // The arc empties and stays empty: it does not grow back to the last weighing.
  EXPECT_DOUBLE_EQ(second->circleView->startAngle, 225);
  EXPECT_NEAR(second->presentedPointerAngle(), 0, 1e-9);
  EXPECT_EQ(second->weightLabel->text(), "0.0profile_detail_kg");
}

TEST_F(KVWeightMeasurePopViewTest, TheButtonVariantsNotNearbyButtonClosesAndStopsTheArc) {
  auto plain = shown();
  EXPECT_FALSE(plain->notNearbyButton) << "kind 0 has no button";
  plain->disMiss();
  auto pop = shown(KVWeightMeasurePopView::kMeasureTypeButton);
  ASSERT_TRUE(pop->notNearbyButton);
  // Drops whatever closing the plain pop-up reported, so the list below holds only what the button
  // causes.
  owner->events.clear();
  ASSERT_TRUE(world().driver().tap(pop->notNearbyButton));
  EXPECT_TRUE(onKeyWindow("KVWeightMeasurePopView").empty());
  EXPECT_EQ(owner->events, std::vector<std::string>{"not nearby"});
  // With no display link left, nothing goes on driving the arc of a closed pop-up.
  EXPECT_FALSE(pop->circleView->displayLink()) << "the arc's timer is gone";
}

TEST_F(KVWeightMeasurePopViewTest, AnotherKindLoadsNothingAndFollowsWeightsHarmlessly) {
  // An unknown kind has no content, so there is neither a pointer nor a label, and a weight must
  // get past their absence. The circle view exists all the same and takes its target: 225 - 72 =
  // 153 for 80 kg.
  auto pop = shown(5);
  EXPECT_FALSE(pop->contentView);
  EXPECT_FALSE(pop->weightLabel);
  pop->startAnimationWithWeight(80);
  world().advance(2.5);
  EXPECT_DOUBLE_EQ(pop->presentedPointerAngle(), 0);
  EXPECT_DOUBLE_EQ(pop->circleView->endAngle, 225 - 0.9 * 80);
}

}  // namespace
}  // namespace weighttest
