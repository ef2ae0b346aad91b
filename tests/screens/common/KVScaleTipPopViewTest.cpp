// The body-index pop-up and its segment chart: the marker formulas, equal
// bands and separators, labels, units, colour schemes, the card's height and
// closing by touch.
#include "screens/common/KVScaleTipPopView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "activity/KVDayDetailMarks.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/ViewController.h"
#include "scale/ScaleEnvironment.h"
#include "screens/common/CommonScreens.h"
#include "screens/common/KVChartSegmentView.h"
#include "screens/common/KVScaleSegmentPopItem.h"
#include "screens/common/KVScaleSegmentView.h"
#include "support/FixedMetricsMeasurer.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/UIColorExtension.h"
#include "ui/views/KVDrawnViews.h"

namespace {

using platform::ui::Color;
using platform::ui::Point;
using platform::ui::Rect;

// Five boundaries enclose four bands. Each band is drawn equally wide, although they span 18.5,
// 5.5, 4 and 32 units.
const std::vector<double> kAdultBmi = {0, 18.5, 24, 28, 60};

// Puts charts and pop-ups into a test window, where layout gives them real frames. Unit changes go
// through the scale environment, which is reset after each test.
class KVScaleTipPopViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The nib registry is shared by the whole process, so the screens are registered only when an
    // earlier test has not done it. A failure here also keeps the test body from running.
    if (!platform::ui::NibRegistry::shared().hasNib(KVScaleTipPopView::kNibName)) {
      ASSERT_TRUE(screens::common::registerCommonScreens().ok());
    }
    screen_ = std::make_shared<platform::ui::ViewController>();
    world_.keyWindow()->setRootViewController(screen_);
    world_.settle();
  }
  void TearDown() override { scale::resetEnvironment(); }

  static void useUnit(KVWeightUnit unit) {
    // Starts from a copy of the current environment, so that only the weight unit changes. A chart
    // takes the unit while it is being filled, so this has to be called before one is made.
    scale::Environment env = scale::environment();
    env.userWeightUnit = [unit] { return unit; };
    scale::installEnvironment(env);
  }

  // A chart 320 points wide on screen, filled with the green colours.
  std::shared_ptr<KVChartSegmentView> chart(int64_t type, double value, std::vector<double> boundaries) {
    auto made = KVChartSegmentView::create(Rect::make(20, 100, 320, 95));
    // This pop-up is never shown; it only supplies the default green colours, which a chart made
    // on its own has to be given.
    auto pop = KVScaleTipPopView::initWithFrame(Rect::make(0, 0, 375, 667));
    made->chartNormalColor = pop->chartNormalColor;
    made->chartSelectedColor = pop->chartSelectedColor;
    made->dashLineNormalColor = pop->dashLineNormalColor;
    made->dashLineSelectedColor = pop->dashLineSelectedColor;
    made->lineViewColor = pop->lineViewColor;
    made->dotFillColor = pop->dotFillColor;
    made->dotShadowColor = pop->dotShadowColor;
    // The boundaries go in before the call that fills the chart, because bands, labels and marker
    // are worked out from them.
    made->scaleArray = std::move(boundaries);
    made->scaleSegmentPopTypeWithResultGenderAge(type, value, 1, 30);
    screen_->view()->addSubview(made);
    // Frames and centres are right only after this layout pass.
    world_.settle();
    return made;
  }

  static std::vector<std::string> texts(const std::vector<std::shared_ptr<platform::ui::Label>>& labels) {
    std::vector<std::string> out;
    for (const auto& label : labels) out.push_back(label->text());
    return out;
  }

  // Declared before the window, so it is in place when the window is built and goes away after it.
  tarlin::test::ScopedFixedMetrics metrics_;
  tarlin::test::UiWorld world_;
  // Its initialiser uses world_, so it has to be declared after it: members are built in order of
  // declaration.
  tarlin::test::UiDriver driver_{world_.keyWindow()};
  std::shared_ptr<platform::ui::ViewController> screen_;
};

TEST_F(KVScaleTipPopViewTest, TheMarkerFollowsTheBandOfTheFirstBoundaryAtOrAboveTheValue) {
  struct Case {
    const char* name;
    double value;
    std::vector<double> boundaries;
    std::optional<KVChartSegmentView::Marker> marker;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The width of 320 is shared equally between the bands, and the value is placed by its share of
  // its own band. For 22 the first boundary at or above it is 24, so band 2 is selected: 3.5 of
  // 5.5 units is 50.909 of 80 points, giving 130.909. A value on an inner boundary belongs to the
  // band on its left. A single band puts the marker in the middle, whatever the value's share.
  const Case cases[] = {
      {"inside a band", 22.0, kAdultBmi, KVChartSegmentView::Marker{2, 80 + 80 * (22.0 - 18.5) / (24 - 18.5)}},
      {"on an inner boundary", 24, kAdultBmi, KVChartSegmentView::Marker{2, 160}},
      {"zero", 0, kAdultBmi, KVChartSegmentView::Marker{1, 0}},
      {"in the first band, from 0", 9.25, kAdultBmi, KVChartSegmentView::Marker{1, 40}},
      {"below the first boundary", 5, {10, 20, 30}, KVChartSegmentView::Marker{1, 0}},
      {"one band", 5, {0, 10}, KVChartSegmentView::Marker{1, 160}},
      {"above the last boundary", 61, kAdultBmi, std::nullopt},
      {"not a number", nan, kAdultBmi, std::nullopt},
      {"no boundaries", 5, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto marker = KVChartSegmentView::markerFor(c.value, c.boundaries, 320);
    // Ends the test if only one side has a marker, so both can be read below once the empty case
    // is skipped.
    ASSERT_EQ(marker.has_value(), c.marker.has_value());
    if (!marker) continue;
    EXPECT_EQ(marker->selectedIndex, c.marker->selectedIndex);
    EXPECT_NEAR(marker->x, c.marker->x, 1e-9);
  }
}

TEST_F(KVScaleTipPopViewTest, AdultBmiShowsFourEqualBandsWithTheSelectedEdgesAndLabels) {
  auto made = chart(5, 22.0, kAdultBmi);
  EXPECT_EQ(made->indexCount(), 4);
  EXPECT_EQ(made->indexWidth(), 80);
  EXPECT_EQ(made->selectedIndex(), 2);
  EXPECT_NEAR(made->selectedPointX(), 130.909, 1e-3);
  // The line has its left edge at the marker, while the dot below is centred on it.
  EXPECT_NEAR(made->lineView->frame().origin.x, 130.909, 1e-3);
  EXPECT_EQ(made->lineView->frame().size.width, 0.5);
  EXPECT_NEAR(made->dotView->center().x, 130.909, 1e-3);
  EXPECT_EQ(made->dotView->center().y, 20);

  // Only the three inner boundaries are labelled, always with one decimal; the outer 0 and 60 get
  // none.
  EXPECT_EQ(texts(made->addedScaleLabelArray()), (std::vector<std::string>{"18.5", "24.0", "28.0"}));
  const double centres[] = {80, 160, 240};
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(made->addedScaleLabelArray()[k]->center().x, centres[k]);
  ASSERT_EQ(made->addedNameLabelArray().size(), 4u);
  // Boundary labels are centred where two bands meet, name labels in the middle of a band: 40,
  // 120, 200 and 280.
  for (size_t j = 0; j < 4; ++j) EXPECT_EQ(made->addedNameLabelArray()[j]->center().x, 40 + 80.0 * j);
  // The text is the value, a space and the unit. BMI has no unit, so the space is left at the end.
  EXPECT_EQ(made->resultLabel->text(), "22.0 ");
  // Left edge plus half the width: the result is centred over the marker.
  EXPECT_NEAR(made->resultLabelLeft() + made->resultLabel->frame().size.width / 2, 130.909, 1e-3);

  const auto& strip = *made->segmentView;
  EXPECT_EQ(strip.selectedIndex, 2);
  EXPECT_EQ(strip.frame().origin.y, KVChartSegmentView::kStripTop);
  const double pixel = platform::ui::constraints::hairline();
  ASSERT_EQ(strip.separators().size(), 3u);
  const Color selected = KVAppColor::kvFatScalePopDashLineSelectGreenColor();
  const Color normal = KVAppColor::kvFatScalePopDashLineColor();
  // The selected band, the second, lies between the first two separators, so those take the
  // selected colour and the third stays normal.
  const Color colours[] = {selected, selected, normal};
  for (size_t i = 0; i < 3; ++i) {
    // A separator is one hairline wide and ends exactly on the band's edge, so it starts one
    // hairline before it.
    EXPECT_NEAR(strip.separators()[i]->frame().origin.x, 80.0 * (i + 1) - pixel, 1e-9);
    EXPECT_EQ(strip.separators()[i]->lineColor, colours[i]);
  }
  // The selected band, 80 wide from x = 80, under the white mask.
  EXPECT_EQ(strip.selectedLayer()->path(),
            platform::graphics::Path::rect(Rect::make(80, 0, 80, strip.bounds().size.height)));
  EXPECT_EQ(strip.selectedLayer()->fillColor(), KVAppColor::kvFatScaleGreenColor());
  const auto& sublayers = strip.layer()->sublayers();
  // Sublayers are drawn from first to last: the ramp lies at the back and the white layer covers
  // whatever was drawn before it.
  EXPECT_EQ(sublayers.front(), strip.rampLayer());
  EXPECT_EQ(sublayers.back(), strip.whiteLayer());
}

TEST_F(KVScaleTipPopViewTest, TheRampRisesFromThirtyTwoPointsOnTheLeftToTheTopOnTheRight) {
  auto made = chart(5, 22.0, kAdultBmi);
  const auto& strip = *made->segmentView;
  const double w = strip.bounds().size.width, h = strip.bounds().size.height;
  platform::graphics::Path ramp;
  // Points have y growing downwards, so 32 at the left edge is lower on screen than 0 at the
  // right. For a width of 320 the two control points are at x = 80 and x = 240.
  ramp.moveTo({0, 32});
  ramp.curveTo({w / 4, 32}, {3 * w / 4, 24}, {w, 0});
  ramp.lineTo({w, h});
  // The outline runs down the right side, along the bottom and back up to its start, so the filled
  // area lies under the curve.
  ramp.lineTo({0, h});
  ramp.lineTo({0, 32});
  ramp.closeSubpath();
  EXPECT_EQ(strip.rampLayer()->path(), ramp);
}

TEST_F(KVScaleTipPopViewTest, FewBandsAndEmptyListsStayDefined) {
  // Two boundaries have no inner one between them, so there is nothing to label or separate, and
  // the marker goes to the middle of 320 points.
  auto one = chart(5, 5, {0, 10});
  EXPECT_TRUE(one->addedScaleLabelArray().empty());
  EXPECT_TRUE(one->segmentView->separators().empty());
  EXPECT_EQ(one->selectedIndex(), 1);
  EXPECT_EQ(one->selectedPointX(), 160);

  // The value 5 lies in the second band. The only separator is that band's left edge, so it takes
  // the selected colour.
  auto two = chart(0, 5, {0, 2.5, 10});
  ASSERT_EQ(two->segmentView->separators().size(), 1u);
  EXPECT_EQ(two->segmentView->separators()[0]->lineColor, KVAppColor::kvFatScalePopDashLineSelectGreenColor());

  // With no boundaries there are no bands to share the width. The band width has to come out as 0
  // and the marker as a finite number, since frames are set from them.
  auto none = chart(7, 5, {});
  EXPECT_EQ(none->indexCount(), 0);
  EXPECT_EQ(none->indexWidth(), 0);
  EXPECT_TRUE(std::isfinite(none->selectedPointX()));
  EXPECT_TRUE(none->segmentView->separators().empty());

  // Above the last boundary nothing moves: the first band, at the left edge.
  auto above = chart(5, 75, kAdultBmi);
  EXPECT_EQ(above->selectedIndex(), 1);
  EXPECT_EQ(above->selectedPointX(), 0);
}

TEST_F(KVScaleTipPopViewTest, BoneMassIsShownInTheUsersUnit) {
  useUnit(KVWeightUnit::jin);
  auto made = chart(0, 6.0, {0, 2.5, 10});
  // The boundaries come in kilograms and are doubled for jin. The value is taken as being in the
  // user's unit already, so 6.0 stays 6.0 in the result label.
  EXPECT_EQ(made->kpiArray(), (std::vector<double>{0, 5, 20}));
  EXPECT_EQ(texts(made->addedScaleLabelArray()), std::vector<std::string>{"5.0"});
  // 6 jin lies in the second band: 160 + 160 · (6 − 5) / (20 − 5).
  EXPECT_NEAR(made->selectedPointX(), 160 + 160.0 / 15, 1e-9);
  EXPECT_EQ(made->resultLabel->text(), "6.0 profile_detail_jin");
}

TEST_F(KVScaleTipPopViewTest, ItemTextsAndUnitsByType) {
  struct Case {
    int64_t type;
    const char* title;
    const char* unit;
  };
  // The order of the rows matters: type 9 sets nothing, so it still shows what type 5 left in the
  // shared item. Run first, it would show other texts.
  const Case cases[] = {
      {0, "scale_rate_pop_body_bone_title", "profile_detail_kg"},
      {1, "scale_rate_pop_body_water_title", "%"},
      {2, "scale_rate_pop_body_muscle_mass_title", "%"},
      {3, "scale_rate_pop_body_fat_title", "%"},
      {4, "scale_rate_pop_body_visceral_fat_title", ""},
      {5, "scale_rate_pop_body_BMI_title", ""},
      {9, "scale_rate_pop_body_BMI_title", ""},  // any other type: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto item = KVScaleSegmentPopItem::getTypeGenderAge(c.type, 1, 30);
    // Each call fills and returns the same shared object, so an item kept from an earlier call
    // changes with the next one.
    EXPECT_EQ(item, KVScaleSegmentPopItem::shareInstance());
    EXPECT_EQ(item->title, c.title);
    EXPECT_EQ(item->unit, c.unit);
  }
}

TEST_F(KVScaleTipPopViewTest, ColourSchemesGreenByDefaultAndOrangeOnRequest) {
  auto hex = [](const char* text, double alpha) { return UIColorExtension::colorWithHEXStrAlpha(text, alpha); };
  auto pop = KVScaleTipPopView::initWithFrame(Rect::make(0, 0, 375, 667));
  EXPECT_EQ(pop->colorType(), 0);
  EXPECT_EQ(pop->chartSelectedColor, KVAppColor::kvFatScaleGreenColor());
  EXPECT_EQ(pop->lineViewColor, KVAppColor::kvFatScaleLineGreenColor());
  EXPECT_EQ(pop->dotShadowColor, KVAppColor::kvFatScaleDeepGreenColor());

  // Replaces the seven colours together; the card background colour now serves as the chart's
  // normal colour.
  pop->setColorType(1);
  EXPECT_EQ(pop->chartNormalColor, KVAppColor::kvFatScalePopBackgroundColor());
  EXPECT_EQ(pop->chartSelectedColor, hex("FA5D25", 0.36));
  EXPECT_EQ(pop->dashLineNormalColor, hex("FA5D25", 0.88));
  EXPECT_EQ(pop->dashLineSelectedColor, hex("FA5D25", 0.88));
  EXPECT_EQ(pop->lineViewColor, hex("FA5D25", 0.64));
  EXPECT_EQ(pop->dotFillColor, KVAppColor::weekStepsColor());
  EXPECT_EQ(pop->dotShadowColor, KVAppColor::kvLightSeperatorColor());

  // The number is kept as given, but 7 selects the same orange scheme as 1.
  pop->setColorType(7);
  EXPECT_EQ(pop->colorType(), 7);
  EXPECT_EQ(pop->chartSelectedColor, hex("FA5D25", 0.36));

  pop->scaleArray = kAdultBmi;
  // Filling the pop-up hands its colours on to its chart, so the scheme is chosen before this
  // call.
  pop->scaleSegmentPopTypeWithResultGenderAge(5, 22, 1, 30);
  EXPECT_EQ(pop->chartView->lineViewColor, hex("FA5D25", 0.64));
  EXPECT_EQ(pop->chartView->dotView->fillColor, KVAppColor::weekStepsColor());
}

TEST_F(KVScaleTipPopViewTest, TheCardIsTheMeasuredExplanationPlus199AndOnlyTheBackdropCloses) {
  auto pop = KVScaleTipPopView::initWithFrame(world_.keyWindow()->bounds());
  pop->scaleArray = kAdultBmi;
  // The explanation text is set here, and the card's height is measured from it, so this comes
  // before showing.
  pop->scaleSegmentPopTypeWithResultGenderAge(5, 22, 1, 30);
  pop->showScaleSegmentPopView();
  world_.settle();
  ASSERT_EQ(pop->superview(), world_.keyWindow());
  // The last subview is the topmost one, so the pop-up covers the rest of the window.
  EXPECT_EQ(world_.keyWindow()->subviews().back(), pop);

  // Repeats the card's own arithmetic for a window 375 points wide: an inset on both sides, and an
  // explanation 110 points narrower than the card. The other 199 points of height don't depend on
  // the text.
  const double cardWidth = 375 - 2 * KVScaleTipPopView::kCardInset;
  const double measured = KVScaleTipPopView::contentLength(pop->subTitleLabel->text(), cardWidth - 110);
  EXPECT_GT(measured, 0);
  EXPECT_DOUBLE_EQ(pop->showViewHeight(), measured + 199);
  EXPECT_DOUBLE_EQ(pop->showView->frame().size.height, measured + 199);
  // A longer explanation, a taller card.
  EXPECT_GT(
      KVScaleTipPopView::contentLength(pop->subTitleLabel->text() + " " + pop->subTitleLabel->text(), cardWidth - 110),
      measured);

  auto& driver = driver_;
  const Rect card = pop->showView->frame();
  // Four points inside the corner the touch meets the card itself, and the pop-up stays.
  EXPECT_EQ(driver.tapAt({card.origin.x + 4, card.origin.y + 4}), pop->showView);
  EXPECT_EQ(pop->superview(), world_.keyWindow());
  // Forty points above the card's bottom edge the touch lands on the chart instead, and this one
  // takes the pop-up off the window.
  driver.tapAt({card.midX(), card.origin.y + card.size.height - 40});  // on the chart
  EXPECT_FALSE(pop->superview());

  // A closed pop-up can be shown again without being filled a second time.
  pop->showScaleSegmentPopView();
  world_.settle();
  driver.tapAt({10, 10});  // the backdrop
  EXPECT_FALSE(pop->superview());
}

}  // namespace
