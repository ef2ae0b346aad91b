/*
 * Checks the round energy bar: its layers and geometry, the value it works out and what it draws.
 * The value comes from two places, the installed activity source with the day's steps and metres,
 * and the energy center with the amounts already exchanged. Both have to be in place before
 * updateEnergyBarValue() runs, which brings the value, the label and the progress ring up to date
 * together. Source and center are reached through static calls, so the table test sets both up
 * again for each case.
 */
#include "energy/TLEnergyBar.h"

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "FixedActivity.h"
#include "energy/TLEnergyActivitySource.h"
#include "energy/TLEnergyCenter.h"
#include "foundation/KVUserInfo.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppFonts.h"

namespace {

using namespace platform::ui;
using tarlin::test::UiDriver;

// 2026-03-02 08:00 in Shanghai, in milliseconds.
constexpr int64_t kToday = 1772409600000;
// The same time one day earlier, so an exchange at this moment no longer belongs to today.
constexpr int64_t kYesterday = kToday - 86400000;

class TLEnergyBarTest : public ::testing::Test {
 protected:
  // Declared first, so that it is built before the bar is fetched and destroyed after this pointer
  // to the bar.
  tarlin::test::UiWorld world;
  std::shared_ptr<TLEnergyBar> bar = TLEnergyBar::shareInstance();
};

TEST_F(TLEnergyBarTest, ARoundBarWithTwoRingsOnOneCircleAndTheValueInTheMiddle) {
  EXPECT_EQ(TLEnergyBar::shareInstance(), bar) << "one bar in the process";
  bar->setFrame(Rect::make(300, 180, 60, 60));
  world.keyWindow()->addSubview(bar);
  world.settle();
  EXPECT_EQ(bar->backgroundColor(), Color::black().withAlpha(0.36));
  EXPECT_EQ(bar->layer()->cornerRadius(), 30);
  // The order is checked too: the track first, the progress ring after it, the label last.
  EXPECT_EQ(bar->layer()->sublayers(),
            (std::vector<std::shared_ptr<Layer>>{bar->backgroundLayer, bar->progressLayer, bar->label->layer()}));
  EXPECT_EQ(bar->backgroundLayer->strokeColor(), Color::white().withAlpha(0.1));
  EXPECT_EQ(bar->backgroundLayer->lineCap(), platform::graphics::LineCap::square);
  EXPECT_EQ(bar->progressLayer->strokeColor(), (Color{234 / 255.0, 100 / 255.0, 32 / 255.0, 1}));
  EXPECT_EQ(bar->progressLayer->lineCap(), platform::graphics::LineCap::round);
  for (const auto& ring : {bar->backgroundLayer, bar->progressLayer}) {
    EXPECT_EQ(ring->lineWidth(), 3);
    EXPECT_FALSE(ring->fillColor());
    // A circle of radius 30 - 2.5 - 1.5 around the centre, from the top clockwise.
    const auto path = ring->path();
    const Rect box = path.bounds();
    EXPECT_NEAR(box.size.width, 52, 1e-6);
    EXPECT_NEAR(box.midX(), 30, 1e-6);
    EXPECT_NEAR(box.midY(), 30, 1e-6);
    // A quarter of the way round a circle of radius 26 the point is (30 + 26, 30) = (56, 30). A
    // path running the other way from the top would be at x = 4.
    auto quarter = path.trimmed(0, 0.25).currentPoint();
    ASSERT_TRUE(quarter);
    EXPECT_NEAR(quarter->x, 56, 1e-3);
    EXPECT_NEAR(quarter->y, 30, 1e-3);
  }
  EXPECT_EQ(bar->label->frame(), Rect::make(0, 0, 60, 60));
  EXPECT_EQ(bar->label->textColor(), Color::white().withAlpha(0.54));
  EXPECT_EQ(bar->label->font(), KVAppFonts::systemFontOfSize(15.5));
  EXPECT_EQ(bar->label->textAlignment(), TextAlignment::center);
}

TEST_F(TLEnergyBarTest, ShowsTodaysEnergyAboveTheExchangedAmountsCappedAt70) {
  KVUserInfo::defaultUserInfo()->updateUserId("1000000001");
  bar->setFrame(Rect::make(0, 0, 60, 60));
  world.keyWindow()->addSubview(bar);
  struct Case {
    bool source;
    int64_t steps, metres;
    base::json exchanged;
    uint64_t value;
  };
  // In the fifth case 4375 - 4000 leaves 375 steps, which make 3. With the same exchange dated
  // yesterday nothing is taken off: 35 + 7 = 42. In the last case 100 - 4000 would be negative,
  // and the unsigned value has to stay at 0 instead of wrapping.
  const Case cases[] = {
      {false, 0, 0, nullptr, 0},  // no activity source installed
      {true, 4375, 0, nullptr, 35},
      {true, 12000, 0, nullptr, 70},  // 88 shows 70
      {true, 2500, 3250, nullptr, 27},
      {true, 4375, 3250, {{"step", 4000}, {"runDistance", 3000}, {"energyExchangeTime", kToday}}, 3},  // 3 + 0 (0.5)
      {true, 4375, 3250, {{"step", 4000}, {"runDistance", 3000}, {"energyExchangeTime", kYesterday}}, 42},
      {true, 100, 0, {{"step", 4000}, {"energyExchangeTime", kToday}}, 0},  // fewer than exchanged
  };
  for (const Case& c : cases) {
    TLEnergyActivitySource::install(c.source ? std::make_shared<energytest::FixedActivity>(c.steps, c.metres)
                                             : nullptr);
    auto center = TLEnergyCenter::shareInstance();
    // Drops the amounts of the case before; a case with a null info sets nothing afterwards and
    // would otherwise be measured against them.
    center->clear();
    if (!c.exchanged.is_null()) center->setCredicInfo(c.exchanged);
    TLEnergyBar::updateEnergyBarValue();
    SCOPED_TRACE(std::to_string(c.steps) + " steps, " + std::to_string(c.metres) + " m, " + c.exchanged.dump());
    EXPECT_EQ(TLEnergyBar::currentValue(), c.value);
    EXPECT_EQ(bar->shownValue(), c.value);
    EXPECT_EQ(bar->label->text(), std::to_string(c.value));
    // 70 is the full ring, so a value of 35 ends the stroke at 0.5.
    EXPECT_DOUBLE_EQ(bar->progressLayer->strokeEnd(), static_cast<double>(c.value) / 70);
  }
}

TEST_F(TLEnergyBarTest, DrawsTheRingAndTheNumber) {
  TLEnergyActivitySource::install(std::make_shared<energytest::FixedActivity>(4375, 0));
  auto header = View::create(Rect::make(0, 0, 375, 120));
  header->setBackgroundColor(Color{0.16, 0.55, 0.86, 1});
  world.keyWindow()->addSubview(header);
  bar->setFrame(Rect::make(300, 50, 56, 56));
  header->addSubview(bar);
  TLEnergyBar::updateEnergyBarValue();
  world.advance(1);
  EXPECT_EQ(UiDriver::drawnTexts(*bar), std::vector<std::string>{"35"});
  UiDriver::keepRendering(UiDriver(world.keyWindow()).render(), "energy-bar-35");
}

}  // namespace
