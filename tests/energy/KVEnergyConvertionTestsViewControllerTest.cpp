/*
 * Drives the energy conversion test screen as a user would and checks the number it shows. One
 * helper replaces the text of a field, another taps the convert button and reads the result label.
 * The first test feeds a table of figures through a single screen; the second reaches the screen
 * from the laboratory list and leaves it by its back button. The energy views have to be
 * registered before a screen is shown, which the fixture does for both.
 */
#include "energy/KVEnergyConvertionTestsViewController.h"

#include <gtest/gtest.h>

#include <memory>

#include "energy/EnergyViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "screens/debug/DebugScreens.h"
#include "screens/debug/KVLaboratoryDataSource.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "support/ui/ScreenWorld.h"

namespace {

using namespace platform::ui;
using Screen = KVEnergyConvertionTestsViewController;
using tarlin::test::ScreenWorld;

class KVEnergyConvertionTestsViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(energy::registerEnergyViews().ok()); }

  // Replaces a field's text as a user would.
  void type(const char* id, const std::string& text) {
    auto field = world.one<TextField>(id);
    ASSERT_TRUE(field) << id;
    // The deleting and typing calls below name no field, so they rely on this tap to choose it.
    ASSERT_TRUE(world.driver().tap(field)) << id;
    while (!field->text().empty()) ASSERT_TRUE(world.driver().deleteBackward());
    if (!text.empty()) ASSERT_TRUE(world.driver().type(text));
  }
  std::string convert() {
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_TRUE(world.driver().tap(world.one<Button>(Screen::kConvertId)));
    return world.one<Label>(Screen::kResultId)->text();
  }

  ScreenWorld world;
};

TEST_F(KVEnergyConvertionTestsViewControllerTest, ConvertsTheTypedFiguresCappedAt70) {
  auto screen = std::make_shared<Screen>();
  world.showInNavigation(screen);
  struct Case {
    const char* steps;
    const char* base;
    const char* distance;
    const char* baseDistance;
    const char* shown;
  };
  // Steps and metres are rounded apart before they are added: 188 / 125 is 1.504 and gives 2,
  // 3250.9 / 500 is 6.5018 and gives 7, so 9 is shown. Rounding the sum, 8.0058, would give 8.
  const Case cases[] = {
      {"6000", "2000", "3250", "0", "39"},  // 32 + 7
      {"", "", "", "", "0"},                // empty fields count as 0
      {"10000", "0", "5000", "0", "70"},    // 90 shows 70
      {"188", "", "3250.9", "", "9"},       // 2 + 7 (6.5018)
      {"12abc", "", "0.8e3", "", "2"},      // the leading numbers: 12 steps (0.096), 800 m
      {"30000", "30000", "20500", "19800", "0"},
  };
  for (const Case& c : cases) {
    type(Screen::kCurrentStepsId, c.steps);
    type(Screen::kBaseStepsId, c.base);
    type(Screen::kCurrentDistanceId, c.distance);
    type(Screen::kBaseDistanceId, c.baseDistance);
    EXPECT_EQ(convert(), c.shown) << c.steps << " " << c.base << " " << c.distance << " " << c.baseDistance;
  }
}

// From the hidden laboratory: module 1 opens the real screen, whose back button
// leaves it.
TEST_F(KVEnergyConvertionTestsViewControllerTest, TheLaboratoryOpensItByNameAndBackLeavesIt) {
  ASSERT_TRUE(screens::debug::registerDebugScreens().ok());
  auto lab = KVLaboratoryViewController::create(KVLaboratoryDataSource::datasAryWithModule(1));
  auto navigation = world.showInNavigation(lab);
  ASSERT_TRUE(world.driver().selectRow(lab->tableView(), {0, 0}));
  world.advance(1);
  auto screen = std::dynamic_pointer_cast<Screen>(navigation->topViewController());
  ASSERT_TRUE(screen);
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  type(Screen::kCurrentStepsId, "1000");
  // 1000 steps at 125 a point make 8; the three fields left untouched count as 0.
  EXPECT_EQ(convert(), "8");
  ASSERT_TRUE(world.driver().tap(world.one<Button>(Screen::kBackId)));
  world.advance(1);
  EXPECT_EQ(navigation->topViewController(), lab);
}

}  // namespace
