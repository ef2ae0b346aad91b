// Guided training as the composition root wires it, on the development
// world: the tab bar's selection refreshes the training statistics from the
// development cloud, the storyboard makes the centre, its rows and header
// open the registered screens with what they were given, and a training's
// Start fetches its media and hands the player's stand-in its actions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Format.h"
#include "devcloud/TrainingService.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "screens/common/KVChartSegmentView.h"
#include "screens/training/KVHotTopicsViewController.h"
#include "screens/training/KVMyTrainingController.h"
#include "screens/training/KVTrainingCenterViewController.h"
#include "screens/training/KVTrainingDetailController.h"
#include "screens/training/KVTrainingPlayController.h"
#include "screens/weight/KVWeightCollectionViewCell.h"
#include "screens/weight/KVWeightTableView.h"
#include "screens/weight/KVWeightTableViewCell.h"
#include "screens/weight/KVWeightViewController.h"
#include "support/ui/ScreenWorld.h"
#include "training/KVTrainingDataManager.h"
#include "ui/navigation/KVTabbarViewController.h"

namespace {

using platform::ui::IndexPath;

// One walk through the screens on a single navigation stack. Each side trip is popped before the
// next begins, so `table` and `navigation` belong to the screen on top whenever a row is selected.
TEST(TrainingOnDataWorldTest, TheTabBarRefreshesTheStatisticsAndTheCentreLeadsToThePlayer) {
  tarlin::test::ScreenWorld world({.signedInWeek = true, .bandBound = false});
  const std::string user = KVUserInfo::defaultUserInfo()->getUserId();
  // Two finishes of training 3 and one of training 5 make the 3 expected of the statistics, and
  // the two different ids make the two rows expected in the centre. They are recorded before the
  // refresh, which could not report them otherwise.
  world.data().development().trainingService().finishTraining(user, 3, 2);
  world.data().development().trainingService().finishTraining(user, 5);

  KVTabbarViewController::newTabbarViewController()->getUserStatistics();
  // The refresh is answered through the dispatch queue; the statistics are read from the data
  // manager only once the queue has run dry.
  platform::runUntilIdle();
  const auto statistics = KVTrainingDataManager::shareInstance()->getTrainingDataKey<KVTrainingStatisticsModel>(
      KVTrainingDataManager::kStatisticsKey);
  ASSERT_TRUE(statistics);
  EXPECT_FALSE(statistics->newUser);
  EXPECT_EQ(statistics->finishNumber, 3);
  KVTabbarViewController::resetForTesting();

  auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(
      KVTrainingCenterViewController::kStoryboardName);
  ASSERT_TRUE(made.ok()) << made.error().toString();
  auto centre = std::dynamic_pointer_cast<KVTrainingCenterViewController>(made.value());
  ASSERT_TRUE(centre);
  auto navigation = world.showInNavigation(centre);
  platform::runUntilIdle();
  // Draining the queue lands the replies; the second on the world's clock is for work that waits
  // on time.
  world.advance(1);
  ASSERT_EQ(centre->yourTrainingArray.size(), 2u);
  auto table = centre->tableView.lock();

  // Section 2 lists the hot topics and section 0, used further down, the user's own trainings. The
  // id and title expected here come from the development world's data.
  ASSERT_TRUE(world.driver().selectRow(table, IndexPath{2, 0}));
  world.advance(1);
  auto topic = std::dynamic_pointer_cast<KVHotTopicsViewController>(navigation->topViewController());
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->trainingId, "101");
  EXPECT_EQ(topic->nameTitle, "七天瘦身计划");
  // Popped without animation so that the centre is on top again for the next step.
  navigation->popViewControllerAnimated(false);
  world.advance(1);

  // Calls the header's callback on the centre directly, in place of a tap on the header.
  centre->trainingCenterHeaderYourTraining();
  world.advance(1);
  auto mine = std::dynamic_pointer_cast<KVMyTrainingController>(navigation->topViewController());
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->cellArray.size(), 2u);
  navigation->popViewControllerAnimated(false);
  world.advance(1);

  // Read from the centre's own list rather than written as a number, so the test holds whichever
  // training comes second. Index 1 here is row 1 of section 0 below.
  const int64_t shown = centre->yourTrainingArray[1].trainingId;
  ASSERT_TRUE(world.driver().selectRow(table, IndexPath{0, 1}));
  platform::runUntilIdle();
  world.advance(1);
  auto detail = std::dynamic_pointer_cast<KVTrainingDetailController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->trainingID, std::to_string(shown));
  detail->startTrainingClicked();
  // The player comes up only after the media has been fetched, so the queue has to drain before
  // the top of the stack is looked at.
  platform::runUntilIdle();
  world.advance(1);
  auto player = std::dynamic_pointer_cast<KVTrainingPlayController>(navigation->topViewController());
  ASSERT_TRUE(player) << "the media landed and the player took over";
  // Compared with the detail's own list, which ties the check to what was handed over and not to a
  // fixed number of actions.
  EXPECT_EQ(player->trainingArray.size(), detail->actionPushArray.size());
  EXPECT_EQ(player->trainingDic["id"], shown);
  EXPECT_TRUE(player->isPlaying());
  navigation->popViewControllerAnimated(false);
  // The local pointer would otherwise keep the popped player alive through the last advance.
  player.reset();
  world.advance(1);
}

// The owner weighs on the scale: the training centre's BMI is the one the
// weight screen's card shows for the same weighing, not one of the profile.
TEST(TrainingOnDataWorldTest, TheCentresBmiIsTheOneTheWeightScreenShowsForTheOwnersLatestWeighing) {
  tarlin::test::ScreenWorld world({.signedInWeek = true});
  const std::string owner = KVUserInfo::defaultUserInfo()->getUserId();
  const std::vector<KVBodyfat> weighings = KVBodyfatHandler::bodyfatsWithMemberID(owner);
  ASSERT_FALSE(weighings.empty()) << "the world's scale weighed the owner";
  // One decimal, as the screens print it: a BMI of 22.46 becomes "22.5". The last weighing in the
  // list is taken as the latest.
  const std::string bmi = base::stringWithFormat("%.1f", weighings.back().bmiValue());

  auto weight = std::make_shared<KVWeightViewController>();
  world.showInNavigation(weight);
  world.settle();
  auto pager = weight->collectionView.lock();
  ASSERT_TRUE(pager);
  auto page = std::dynamic_pointer_cast<KVWeightCollectionViewCell>(pager->cellForItemAtIndexPath({0, 0}));
  // The `&&` guards the second step: the page's table is looked at only if the cast found a page.
  ASSERT_TRUE(page && page->weightTableView);
  auto cells = page->weightTableView->weightTableView->visibleCells();
  ASSERT_FALSE(cells.empty());
  auto card = std::dynamic_pointer_cast<KVWeightTableViewCell>(cells.front());
  ASSERT_TRUE(card);
  // rfind from position 0 is a test of the beginning: it gives 0 when the text starts with the
  // number and npos otherwise, so a label may carry more after it.
  EXPECT_EQ(card->BMIContentLabel->text().rfind(bmi, 0), 0u) << card->BMIContentLabel->text();

  auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(
      KVTrainingCenterViewController::kStoryboardName);
  ASSERT_TRUE(made.ok());
  auto centre = std::dynamic_pointer_cast<KVTrainingCenterViewController>(made.value());
  ASSERT_TRUE(centre);
  world.showInNavigation(centre);
  platform::runUntilIdle();
  world.advance(1);
  // The added space makes the number end there: "22.5 " matches "22.5 and more" but not "22.53".
  EXPECT_EQ(KVTrainingCenterViewController::bmiText().rfind(bmi + " ", 0), 0u)
      << KVTrainingCenterViewController::bmiText();
  // The chart is compared with the unrounded BMI, and only when the centre has made one.
  if (centre->chartView) EXPECT_DOUBLE_EQ(centre->chartView->result(), weighings.back().bmiValue()) << "the chart";
}

}  // namespace
