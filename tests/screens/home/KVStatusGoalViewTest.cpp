/*
 * Checks the goal page as loaded from its interface file: its fonts and bottom distance, the texts
 * and progress that a step or calorie goal sets, and the count text that runs along with the
 * progress circle. Each test first calls open with a device profile, which builds a fresh UiWorld,
 * registers the home screens and loads the page. A configAs call then picks the kind of goal, a
 * target setter takes the value and the goal, and the results are read back through the page's
 * accessors.
 */
#include "screens/home/KVStatusGoalView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "screens/home/HomeScreens.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppFonts.h"

namespace {

using platform::ui::DeviceProfile;

// Gives null both when the nib does not load and when the loaded object is of another class, so
// the ASSERT_TRUE(page) in open catches either.
std::shared_ptr<KVStatusGoalView> loadPage() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(KVStatusGoalView::kNibName);
  if (!loaded.ok()) return nullptr;
  return std::dynamic_pointer_cast<KVStatusGoalView>(loaded.value());
}

class KVStatusGoalViewTest : public ::testing::Test {
 protected:
  void open(DeviceProfile profile) {
    // One world at a time: the last one goes first, with its registrations.
    page = nullptr;
    // make_unique builds the new world before the assignment destroys the old one, so without this
    // line two worlds would exist for a moment.
    world = nullptr;
    platform::ui::NibRegistry::shared().reset();
    platform::ui::ClassRegistry::shared().reset();
    world = std::make_unique<tarlin::test::UiWorld>(profile);
    // Both registries were just emptied, so the screens have to be registered again before
    // loadPage can find the nib by its name.
    ASSERT_TRUE(screens::home::registerHomeScreens().ok());
    page = loadPage();
    ASSERT_TRUE(page);
  }
  std::unique_ptr<tarlin::test::UiWorld> world;
  // Declared after world, so the page is destroyed before the world when the fixture goes.
  std::shared_ptr<KVStatusGoalView> page;
};

TEST_F(KVStatusGoalViewTest, TheInterfaceFileGivesTheFontsTheBottomDistanceAndACountOfZero) {
  open(DeviceProfile::phone4Point7Inch());
  ASSERT_TRUE(page->labelCount() && page->labelUnit() && page->labelTarget() && page->labelTitle());
  EXPECT_EQ(page->labelCount()->text(), "0");
  EXPECT_EQ(page->labelCount()->font(), KVAppFonts::avenirNextCondensedDemiBoldOfSize(62));
  EXPECT_EQ(page->labelUnit()->font(), KVAppFonts::systemFontOfSize(14));
  EXPECT_EQ(page->labelTarget()->font(), KVAppFonts::systemFontOfSize(14));
  EXPECT_EQ(page->labelTitle()->font(), KVAppFonts::systemFontOfSize(16));
  ASSERT_TRUE(page->viewBottomConstraint());
  EXPECT_NEAR(page->viewBottomDistance(), 221.5, 1e-4) << "189.01 scaled to the 4.7-inch phone";
  // At a height of 388 the container's lower edge must land at 388 - 221.5 = 166.5, which shows
  // that the constraint really positions it.
  page->setFrame(platform::ui::Rect::make(0, 0, 375, 388));
  page->layoutIfNeeded();
  EXPECT_NEAR(page->viewContainer()->frame().origin.y + page->viewContainer()->frame().size.height, 388 - 221.5, 1e-4);
  EXPECT_EQ(page->viewBottomConstraint()->firstItem().get(), page->viewContainer().get());

  page->configAsStepGoal();
  page->setStepsTargetSteps(5000, 8000);
  EXPECT_EQ(page->labelTitle()->text(), "status_steps_title");
  EXPECT_EQ(page->labelUnit()->text(), "public_step");
  EXPECT_EQ(page->labelTarget()->text(), "home_target 8000 public_step");
  EXPECT_EQ(page->progress(), 5000.0F / 8000.0F);
  EXPECT_EQ(page->labelCount()->text(), "0") << "the count is the controller's";

  page->configAsConsumeGoal();
  page->setCalorieTargetCalorie(900, 300);
  EXPECT_EQ(page->labelTitle()->text(), "status_burn_title");
  EXPECT_EQ(page->labelTarget()->text(), "home_target 300 unit_calorie");
  // 900 / 300 = 3, so progress is not capped at 1 when the value passes the goal.
  EXPECT_EQ(page->progress(), 3.0F) << "above the goal";

  // Writes go through the base class and reads through the page. A second copy of this state in
  // the derived class would make the two disagree.
  KVTabbarGoalView& asTabbar = *page;
  asTabbar.setCurrentValue(0);
  asTabbar.setOldProgress(0.5F);
  asTabbar.setProgressAnimationHasShow(true);
  EXPECT_EQ(page->currentValue(), 0);
  EXPECT_EQ(page->oldProgress(), 0.5F);
  EXPECT_TRUE(page->progressAnimationHasShow());
  EXPECT_EQ(asTabbar.labelCount(), page->labelCount());
}

TEST_F(KVStatusGoalViewTest, FontsFollowTheMagnitudeAndTheScreenWidth) {
  struct Case {
    bool narrow;
    bool steps;
    int64_t value;
    double count;
    double unit;
  };
  // The values sit on both sides of the size limits at 10000 and 100000. Steps and calories differ
  // only on the narrow screen here: 9999 has a unit font of 12 against 14, and 100000 has a count
  // font of 42 against 38.
  for (const Case& c : std::vector<Case>{{true, true, 9999, 58, 12},
                                         {true, true, 10000, 48, 10},
                                         {true, true, 99999, 48, 10},
                                         {true, true, 100000, 42, 10},
                                         {true, false, 9999, 58, 14},
                                         {true, false, 10000, 48, 10},
                                         {true, false, 99999, 48, 10},
                                         {true, false, 100000, 38, 10},
                                         {false, true, 9999, 72, 14},
                                         {false, true, 10000, 58, 14},
                                         {false, false, 99999, 58, 14},
                                         {false, false, 100000, 52, 14}}) {
    open(c.narrow ? DeviceProfile::phone4Inch() : DeviceProfile::phone4Point7Inch());
    if (c.steps) {
      page->configAsStepGoal();
      page->setStepsTargetSteps(c.value, 8000);
    } else {
      page->configAsConsumeGoal();
      page->setCalorieTargetCalorie(c.value, 300);
    }
    const std::string label =
        (c.narrow ? "320 pt " : "375 pt ") + std::string(c.steps ? "steps " : "calories ") + std::to_string(c.value);
    EXPECT_EQ(page->labelCount()->font(), KVAppFonts::avenirNextCondensedDemiBoldOfSize(c.count)) << label;
    EXPECT_EQ(page->labelUnit()->font(), KVAppFonts::systemFontOfSize(c.unit)) << label;
  }
}

TEST_F(KVStatusGoalViewTest, AGoalOfZeroOrLessGivesNoProgress) {
  open(DeviceProfile::phone4Point7Inch());
  // The goal is the divisor of the progress, so zero must not be divided by and a negative goal
  // must not give a negative progress.
  for (int64_t goal : {0, -5}) {
    page->setStepsTargetSteps(500, goal);
    EXPECT_EQ(page->progress(), 0.0F) << goal;
    EXPECT_EQ(page->countTextForRealTimeProgress(KVStatusGoalView::kCountStartProgress), "0") << goal;
  }
}

TEST_F(KVStatusGoalViewTest, TheCountRunsWithTheCircleAndEndsOnTheExactValue) {
  open(DeviceProfile::phone4Point7Inch());
  const double start = KVStatusGoalView::kCountStartProgress;
  struct Case {
    int64_t current, target;
    double r;
    std::string text;
  };
  // Below the page's own progress the text is r times the target: 0.3 * 8000 = 2400. At that
  // progress it must be the value itself. 5001 / 8000 = 0.625125 has no exact float, so a plain
  // multiplication need not give back 5001.
  for (const Case& c :
       std::vector<Case>{{5000, 8000, 0.25, "2000"},
                         {5000, 8000, 0.3, "2400"},
                         {5000, 8000, 5000.0F / 8000.0F, "5000"},  // the page's progress: the exact value
                         {5001, 8000, 5001.0F / 8000.0F, "5001"},
                         {9000, 8000, 0.9, "7200"},  // above the goal it keeps counting
                         {50, 8000, start, "50"},    // 88.9 would pass 50: the value itself
                         {0, 8000, start, "0"},
                         {100, 8000, start, "0"},  // 88.9 does not pass 100: still "0" at the start
                         {100, 8000, 100.0F / 8000.0F, "100"}}) {
    page->setStepsTargetSteps(c.current, c.target);
    EXPECT_EQ(page->countTextForRealTimeProgress(c.r), c.text) << c.current << "/" << c.target << " at " << c.r;
  }
}

}  // namespace
