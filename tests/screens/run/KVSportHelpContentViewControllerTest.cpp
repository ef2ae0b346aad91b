/*
 * Drives the run help screen in a simulated window 375 points wide, where a head view with two
 * tabs sits above paged child controllers. The fixture registers the screens first; each test then
 * opens the screen on a page, taps buttons through the world's driver, and reads the outcome from
 * the screen, its head view and the navigation stack. Results that depend on animation are read
 * after the world has been settled or advanced.
 */
#include "screens/run/KVSportHelpContentViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "discovery/DiscoveryPages.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "screens/run/KVSportHeartRateHelpViewController.h"
#include "screens/run/RunScreens.h"
#include "support/ui/ScreenWorld.h"
#include "web/KVWebViewController.h"
#include "web/WebScreens.h"

namespace {

class KVSportHelpContentViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screens::run::registerRunScreens().ok());
    ASSERT_TRUE(discovery::registerDiscoveryPages().ok());
    ASSERT_TRUE(web::registerWebScreens().ok());
  }
  // The type has to be set before the screen is shown, since it picks the starting page: type 1
  // opens with page index 1 selected.
  void open(uint64_t type) {
    screen->type = type;
    navigation = world.showInNavigation(screen);
    world.settle();
  }
  // Settling before the frame is read lets pending layout finish; otherwise the centre could still
  // be that of an earlier pass.
  double lineCentre() const {
    auto line = screen->headView->bottomLineView.lock();
    world.settle();
    return line->frame().midX();
  }

  tarlin::test::ScreenWorld world;
  std::shared_ptr<KVSportHelpContentViewController> screen = std::make_shared<KVSportHelpContentViewController>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVSportHelpContentViewControllerTest, OpensOnTheHeartRatePageAndTheTabsSwitchPages) {
  open(1);
  auto head = screen->headView;
  ASSERT_TRUE(head);
  EXPECT_EQ(head->frame(), platform::ui::Rect::make(0, 0, 375, 100));
  EXPECT_EQ(screen->currentViewControllerIndex(), 1u);
  EXPECT_TRUE(head->heartRateButton.lock()->isSelected());
  EXPECT_FALSE(head->strideButton.lock()->isSelected());
  // Two tabs share 375 points, so the centre of the second lies at three quarters of the width,
  // 281.25.
  EXPECT_DOUBLE_EQ(lineCentre(), 375 * 0.75);
  EXPECT_EQ(head->titleLabel.lock()->text(), "run_heart_rate_help_heart_rate_title");

  // The tab already chosen moves nothing.
  ASSERT_TRUE(world.driver().tap(head->heartRateButton.lock()));
  world.advance(0.3);
  EXPECT_EQ(screen->currentViewControllerIndex(), 1u);
  EXPECT_DOUBLE_EQ(lineCentre(), 375 * 0.75);

  ASSERT_TRUE(world.driver().tap(head->strideButton.lock()));
  // The page index changes with the tap itself, while the line is checked only after 0.3 seconds
  // of animation.
  EXPECT_EQ(screen->currentViewControllerIndex(), 0u);
  world.advance(0.3);
  EXPECT_DOUBLE_EQ(lineCentre(), 375 * 0.25);
  EXPECT_EQ(head->titleLabel.lock()->text(), "run_heart_rate_help_heart_cadence_title");
  // The constraint is an offset from the middle of the head view: 93.75 - 187.5 = -93.75 for the
  // first tab.
  EXPECT_EQ(head->bottomLineViewCenterConstraint.lock()->constant(), 375 * 0.25 - 375 / 2.0);
  EXPECT_TRUE(head->strideButton.lock()->isSelected());

  // Swiping sideways does not page.
  world.driver().pan({300, 400}, {40, 400}, 8);
  world.advance(1);
  EXPECT_EQ(screen->currentViewControllerIndex(), 0u);

  ASSERT_TRUE(world.driver().tap(platform::ui::outlet<platform::ui::Button>(head, KVSportHelpHeadView::kBackId)));
  world.advance(1);
  EXPECT_EQ(tarlin::test::UiDriver::stackOf(*navigation).size(), 1u);
}

TEST_F(KVSportHelpContentViewControllerTest, TheHeartRateTableAndAnEmptyShop) {
  open(1);
  auto page = std::dynamic_pointer_cast<KVSportHeartRateHelpViewController>(screen->viewControllers[1]);
  ASSERT_TRUE(page);
  auto chart = std::dynamic_pointer_cast<KVSportHeartRateHelpChartTableViewCell>(
      page->myTableView->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(chart);
  // One titles row at index 0 and eleven age rows at 1 to 11, which makes index 11 the last.
  ASSERT_EQ(chart->data.size(), 12u);
  EXPECT_EQ(chart->data[0].first, "run_heart_rate_help_age");
  EXPECT_EQ(chart->data[1], (std::pair<std::string, std::string>{"20", "120-160"}));
  EXPECT_EQ(chart->data[11], (std::pair<std::string, std::string>{"70", "90-120"}));
  EXPECT_EQ(chart->chartTable->layer()->borderWidth(), 0.5);
  // The titles row and the age rows are cells of their own classes.
  auto titles = chart->chartTable->cellForRowAtIndexPath({0, 0});
  auto ages = chart->chartTable->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(titles && ages);
  EXPECT_STREQ(titles->className(), "KVSportHeartRateHelpChartTextTableViewCell");
  EXPECT_STREQ(ages->className(), "KVSportHeartRateHelpChartNumberTableViewCell");
  EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(*page->myTableView, {0, 0}), 194);
  EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(*page->myTableView, {0, 1}), 647);

  ASSERT_TRUE(world.driver().tap(page->buyButton));
  world.advance(1);
  // The cast gives null if the tap led to a screen of another class, so the assertion below must
  // come before the reads.
  auto web = std::dynamic_pointer_cast<KVWebViewController>(navigation->topViewController());
  ASSERT_TRUE(web);
  EXPECT_EQ(web->titleText(), "");
  EXPECT_EQ(web->urlString(), std::optional<std::string>(""));
}

}  // namespace
