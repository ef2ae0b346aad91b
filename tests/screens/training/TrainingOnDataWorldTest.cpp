// The training centre as the composition root wires it, on the development
// world: the tab bar's selection refreshes the training statistics from the
// development cloud, the storyboard makes the centre, and its rows open the
// composition root's stand-ins with what they were given.
#include <gtest/gtest.h>

#include <memory>

#include "app/StandIns.h"
#include "devcloud/TrainingService.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "screens/training/KVTrainingCenterViewController.h"
#include "support/ui/ScreenWorld.h"
#include "training/KVTrainingDataManager.h"
#include "ui/navigation/KVTabbarViewController.h"

namespace {

using platform::ui::IndexPath;

TEST(TrainingOnDataWorldTest, TheTabBarRefreshesTheStatisticsAndTheCentreOpensTheStandIns) {
  tarlin::test::ScreenWorld world({.signedInWeek = true, .bandBound = false});
  const std::string user = KVUserInfo::defaultUserInfo()->getUserId();
  world.data().development().trainingService().finishTraining(user, 3, 2);
  world.data().development().trainingService().finishTraining(user, 5);

  KVTabbarViewController::newTabbarViewController()->getUserStatistics();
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
  world.advance(1);
  ASSERT_EQ(centre->yourTrainingArray.size(), 2u);

  auto table = centre->tableView.lock();
  ASSERT_TRUE(world.driver().selectRow(table, IndexPath{0, 1}));
  world.advance(1);
  auto detail = std::dynamic_pointer_cast<app::TrainingDetailStandIn>(navigation->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->trainingID(), std::to_string(centre->yourTrainingArray[1].trainingId));
  navigation->popViewControllerAnimated(false);
  world.advance(1);

  ASSERT_TRUE(world.driver().selectRow(table, IndexPath{2, 0}));
  world.advance(1);
  auto topic = std::dynamic_pointer_cast<app::HotTopicsStandIn>(navigation->topViewController());
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->trainingId(), "101");
  EXPECT_EQ(topic->nameTitle(), "七天瘦身计划");
  navigation->popViewControllerAnimated(false);
  world.advance(1);

  centre->trainingCenterHeaderYourTraining();
  world.advance(1);
  auto mine = std::dynamic_pointer_cast<app::MyTrainingStandIn>(navigation->topViewController());
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->cellArray().size(), 2u);
  EXPECT_TRUE(mine->hidesBottomBarWhenPushed);
}

}  // namespace
