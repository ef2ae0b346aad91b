// The training centre on the development cloud, driven through the UI:
// the sections and rows of an existing and of a new user, the statistics
// panel, what rows and headers open, hiding a training (offline, failing,
// succeeding), the load-failure message once per opening, and the resend of
// pending results started at load.
#include "screens/training/KVTrainingCenterViewController.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TrainingScreenWorld.h"
#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "foundation/KVUserInfo.h"
#include "platform/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "screens/common/KVChartSegmentView.h"
#include "screens/common/KVScaleTipPopView.h"
#include "screens/training/KVTrainingCenterHeadView.h"
#include "screens/training/KVTrainingCenterTableViewCell.h"
#include "support/ui/UiDriver.h"
#include "training/KVTrainingDataManager.h"
#include "ui/hud/ZRProgressHUD.h"

namespace trainingscreens {
namespace {

using base::json;
using platform::ui::IndexPath;
using Centre = KVTrainingCenterViewController;

// Runs the training centre screen against a local service and checks what the user would see and
// what the service received. A test first arranges what the screen reads: finished trainings,
// canned replies, cached statistics and reachability. open() then builds the controller from its
// storyboard, shows it in a navigation controller and lets the load finish, so state set later is
// seen by a later load or appearance. Checks read the controller's arrays, the table's sections
// and cells, the message on show and the logged requests. The fields hold the screen opened last,
// and the helpers read through them, so they need a successful open() first.
class KVTrainingCenterViewControllerTest : public TrainingScreenTest {
 protected:
  void SetUp() override {
    TrainingScreenTest::SetUp();
    // Taps in these tests push these classes by name, and the checks then look for the recording
    // screens such as OpenedDetail on top of the stack. The names have to be registered before a
    // tap pushes one.
    openedInPlaceOf({KVTrainingDetailScreen::kClassName, KVHotTopicsScreen::kClassName, KVMyTrainingScreen::kClassName,
                     kTotalTrainingClassName, "KVProfileDetailViewController"});
  }

  // The user's statistics as the cache holds them.
  static void cacheStatistics(bool newUser, int64_t finished = 0, int64_t time = 0) {
    // Must run before open() for the opening to show these values. The consumption of 320 and the
    // 4 training days are fixed here because the existing-user test compares the labels with them.
    KVTrainingStatisticsModel statistics;
    statistics.newUser = newUser;
    statistics.finishNumber = finished;
    statistics.trainingTime = time;
    statistics.accumulationConsumption = 320;
    statistics.trainingDay = 4;
    // A failed ASSERT returns from this helper and not from the calling test, which carries on
    // with the failure recorded.
    ASSERT_TRUE(
        KVTrainingDataManager::shareInstance()->saveTrainingDataKey(statistics, KVTrainingDataManager::kStatisticsKey));
  }
  // The user has finished the first `count` trainings of the catalogue.
  void finish(int count) {
    // Ids run from 1 to count inclusive, and a count of 0 records nothing. The records go to the
    // signed-in user, whose history the screen loads.
    for (int id = 1; id <= count; ++id) service->finishTraining(login.appToken.userId, id);
  }
  void open() {
    auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(Centre::kStoryboardName);
    ASSERT_TRUE(made.ok());
    // The cast gives null if the storyboard's initial controller is of another class, so it is
    // checked before the screen is shown.
    centre = std::dynamic_pointer_cast<Centre>(made.value());
    ASSERT_TRUE(centre);
    navigation = world->showInNavigation(centre);
    // Lets the load started by showing the screen run to its end; without it the arrays and rows
    // would be read too early.
    settle();
  }
  std::shared_ptr<platform::ui::TableView> table() const { return centre->tableView.lock(); }
  std::shared_ptr<KVTrainingCenterTableViewCell> cell(const IndexPath& path) const {
    // A table holds cells for rows in view, so the row is scrolled in first. The offset stays
    // changed afterwards, unlike in header(), and a test that then taps near the top has to scroll
    // back itself.
    table()->scrollToRowAtIndexPath(path, platform::ui::TableViewScrollPosition::top, false);
    world->settle();
    return std::dynamic_pointer_cast<KVTrainingCenterTableViewCell>(table()->cellForRowAtIndexPath(path));
  }
  // A section's header is made when the section first comes into view: the
  // table is scrolled to it and back.
  std::shared_ptr<KVTrainingCenterHeadView> header(size_t section) const {
    auto shown = table();
    const platform::ui::Point before = shown->contentOffset();
    // No animation and a forced layout make the header exist within this call. It is fetched
    // before the old offset is put back, while its section is still in view.
    shown->setContentOffset({0, shown->rectForHeaderInSection(section).origin.y}, false);
    shown->layoutIfNeeded();
    auto made = std::dynamic_pointer_cast<KVTrainingCenterHeadView>(shown->headerViewForSection(section));
    shown->setContentOffset(before, false);
    shown->layoutIfNeeded();
    return made;
  }
  std::vector<size_t> rowsPerSection() const {
    std::vector<size_t> rows;
    // Gives one entry per section in order, so a single comparison such as {3, 5, 3} checks both
    // the number of sections and their rows.
    for (size_t s = 0; s < table()->numberOfSections(); ++s) rows.push_back(table()->numberOfRowsInSection(s));
    return rows;
  }
  void select(const IndexPath& path) {
    ASSERT_TRUE(world->driver().selectRow(table(), path));
    // Runs what the selection set off, then lets one more second of the world's clock pass before
    // the caller looks at the navigation stack.
    settle();
    world->advance(1);
  }
  // The label is not checked for null, so the screen that owns it must still be alive.
  std::string text(const std::weak_ptr<platform::ui::Label>& label) const { return label.lock()->text(); }
  std::vector<devcloud::Request> hides() const {
    std::vector<devcloud::Request> found;
    for (const auto& request : cloud.requests()) {
      // The method is part of the test because loading the history is a GET on the same path; the
      // path alone would count loads as hides.
      if (request.method == "PATCH" && request.path == userPath("trainingHistories")) found.push_back(request);
    }
    return found;
  }
  void swipeAndDelete(size_t row) {
    // The section is always 0, the user's own trainings. The test of hiding also checks that a row
    // of section 1 cannot be edited.
    ASSERT_TRUE(world->driver().swipeToDelete(table(), {0, row}));
    world->advance(0.5);
    // The cell is asked for again after the half second, and its confirmation view is checked
    // before the button is tapped. Nothing settles after the tap, so the caller does that before
    // looking at the result.
    auto swiped = table()->cellForRowAtIndexPath({0, row});
    ASSERT_TRUE(swiped && swiped->deleteConfirmationView());
    ASSERT_TRUE(world->driver().tap(swiped->deleteConfirmationView()->button()));
  }

  // Assigned by open(). A second open() in the same test replaces both pointers with the new
  // screen's.
  std::shared_ptr<Centre> centre;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVTrainingCenterViewControllerTest, AnExistingUserSeesThreeOfFiveTrainingsRecommendationsAndTopics) {
  finish(5);
  // 90,000 ms is 1.5 minutes, which tells rounding up (2) from cutting off (1).
  cacheStatistics(false, 5, 90000);
  open();
  EXPECT_FALSE(centre->trainingNewUser);
  // The table shows part of the data: 3 of 5 own trainings and 5 of 8 recommendations. The arrays
  // checked next keep the full lists.
  EXPECT_EQ(rowsPerSection(), (std::vector<size_t>{3, 5, 3}));
  EXPECT_EQ(centre->yourTrainingArray.size(), 5u);
  EXPECT_EQ(centre->recommendToYouArray.size(), 8u);
  EXPECT_EQ(table()->rectForRowAtIndexPath({0, 0}).size.height, 125);
  EXPECT_EQ(table()->rectForRowAtIndexPath({1, 0}).size.height, 160);
  EXPECT_EQ(table()->rectForHeaderInSection(0).size.height, 50);
  EXPECT_LT(table()->rectForFooterInSection(0).size.height, 0.1);

  auto yours = header(0);
  ASSERT_TRUE(yours);
  EXPECT_EQ(yours->titleLabel.lock()->text(), "你的训练");
  EXPECT_EQ(yours->trainingLabel.lock()->text(), "共 5 个训练");
  EXPECT_FALSE(yours->trainingRightView.lock()->isHidden());
  EXPECT_EQ(header(1)->titleLabel.lock()->text(), "为你推荐");
  // The expected number comes from the controller's own function, so the test fixes the prefix and
  // not the user's measurements.
  EXPECT_EQ(header(1)->bmiTitleLabel.lock()->text(), "BMI " + Centre::bmiText());
  EXPECT_EQ(header(2)->titleLabel.lock()->text(), "热门专题");

  EXPECT_FALSE(centre->consumeContainer.lock()->isHidden());
  EXPECT_TRUE(centre->emptyContanier.lock()->isHidden());
  EXPECT_EQ(text(centre->consumeLabel), "320");
  EXPECT_EQ(text(centre->finishTimesLabel), "5");
  EXPECT_EQ(text(centre->trainingDaysLabel), "4");
  EXPECT_EQ(text(centre->trainingTimesLabel), "2") << "90,000 ms in whole minutes rounded up";

  auto first = cell({0, 0});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->cellType(), 1);
  EXPECT_FALSE(first->empty());
  EXPECT_EQ(first->trainingCenterModel()->trainingId, centre->yourTrainingArray[0].trainingId);

  // cell() left the table scrolled to the row; the header's button has to be back on screen before
  // it can be tapped.
  table()->setContentOffset({0, 0});
  world->settle();
  ASSERT_TRUE(world->driver().tap(yours->headerSelectButton.lock()));
  settle();
  auto all = top<OpenedMyTrainings>(*navigation);
  ASSERT_TRUE(all);
  // The pushed list receives all 5 trainings, not the 3 rows shown in the section.
  EXPECT_EQ(all->cellArray.size(), 5u);
  EXPECT_TRUE(all->hidesBottomBarWhenPushed);
}

TEST_F(KVTrainingCenterViewControllerTest, RowsOpenTheDetailOrTheTopicWithTheirIdentifiers) {
  finish(2);
  open();
  select({0, 0});
  auto detail = top<OpenedDetail>(*navigation);
  ASSERT_TRUE(detail);
  // A history entry is opened by its trainingId, while a recommendation below is opened by its id.
  // Mixing up the two fields would open another training.
  EXPECT_EQ(detail->trainingID, std::to_string(centre->yourTrainingArray[0].trainingId)) << "the history's training";
  // Each opened screen is popped before the next selection, so that the next top<>() finds the
  // screen just pushed and not the last one.
  navigation->popViewControllerAnimated(false);
  settle();

  select({1, 2});
  detail = top<OpenedDetail>(*navigation);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->trainingID, std::to_string(centre->recommendToYouArray[2].id));
  navigation->popViewControllerAnimated(false);
  settle();

  select({2, 1});
  auto topic = top<OpenedTopic>(*navigation);
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->trainingId, "102");
  EXPECT_EQ(topic->nameTitle, "办公室肩颈放松");
  navigation->popViewControllerAnimated(false);
  settle();
  EXPECT_FALSE(table()->indexPathForSelectedRow()) << "deselected";

  ASSERT_TRUE(world->driver().tap(world->one<platform::ui::Button>(Centre::kAllTrainingId)));
  settle();
  EXPECT_STREQ(navigation->topViewController()->className(), kTotalTrainingClassName);
}

TEST_F(KVTrainingCenterViewControllerTest, EmptyListsShowOneEmptyRowThatOpensNothing) {
  // The user has finished nothing in this test and the recommendations come back empty, so two
  // sections have no data while the topics keep their 3 rows.
  service->setReply("GET", "recommendedTrainings", devcloud::Reply::json(200, {{"items", json::array()}}));
  open();
  // An empty list still counts as one row, which carries the empty text. The placeholder in
  // section 1 is 125 high, not the 160 of a recommendation.
  EXPECT_EQ(rowsPerSection(), (std::vector<size_t>{1, 1, 3}));
  EXPECT_EQ(table()->rectForRowAtIndexPath({1, 0}).size.height, 125);
  auto none = cell({0, 0});
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(none->emptyLabel.lock()->text(), KVTrainingCenterTableViewCell::kEmptyYourTrainingText);
  EXPECT_EQ(cell({1, 0})->emptyLabel.lock()->text(), KVTrainingCenterTableViewCell::kEmptyRecommendText);
  EXPECT_TRUE(header(0)->trainingRightView.lock()->isHidden());
  EXPECT_FALSE(header(0)->headerSelectButton.lock()->isEnabled());
  // A placeholder row has no array element behind it, so selecting it must leave the centre on
  // top.
  select({0, 0});
  EXPECT_EQ(navigation->topViewController(), centre);
  EXPECT_EQ(text(centre->finishTimesLabel), "0") << "no cached statistics: an existing user with zeros";
  EXPECT_EQ(text(centre->trainingTimesLabel), "0");
}

TEST_F(KVTrainingCenterViewControllerTest, ANewUserSeesTheBmiHintAndTwoSections) {
  cacheStatistics(true);
  open();
  EXPECT_TRUE(centre->trainingNewUser);
  // Without the section of own trainings the indexes move down by one: 0 is the recommendations
  // and 1 the topics, so header(1) here is what header(2) is for an existing user.
  EXPECT_EQ(rowsPerSection(), (std::vector<size_t>{5, 3}));
  EXPECT_LT(table()->rectForHeaderInSection(0).size.height, 0.1);
  EXPECT_EQ(table()->rectForHeaderInSection(1).size.height, 50);
  EXPECT_EQ(header(1)->titleLabel.lock()->text(), "其他热门训练");
  EXPECT_TRUE(centre->consumeContainer.lock()->isHidden());
  EXPECT_FALSE(centre->emptyContanier.lock()->isHidden());
  ASSERT_TRUE(centre->chartView);
  EXPECT_EQ(centre->chartView->scaleArray, (std::vector<double>{0, 18.5, 24, 28, 60}));
  EXPECT_EQ(centre->chartContanier.lock()->subviews().size(), 1u);

  // Every appearance draws the chart anew in the emptied container.
  navigation->pushViewController(std::make_shared<OpenedScreen>("Other"), false);
  settle();
  navigation->popViewControllerAnimated(false);
  settle();
  // A chart added without emptying the container first would make this 2 after the second
  // appearance.
  EXPECT_EQ(centre->chartContanier.lock()->subviews().size(), 1u);

  // The button's action (a tap's touch would land on the pop-up it opens).
  centre->trainingCenterNewUserBMIClick();
  settle();
  // The pop-up is not reached through the centre but looked for among the direct subviews of all
  // windows. With several matches the last one found is kept.
  std::shared_ptr<KVScaleTipPopView> pop;
  for (const auto& window : platform::ui::Window::windows()) {
    for (const auto& view : window->subviews()) {
      if (auto found = std::dynamic_pointer_cast<KVScaleTipPopView>(view)) pop = found;
    }
  }
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->colorType(), 1) << "the orange scheme";
  // The pop-up gets the same bounds as the chart, so both divide the scale at the same values.
  EXPECT_EQ(pop->scaleArray, centre->chartView->scaleArray);
  EXPECT_EQ(requestsTo(userPath("trainingHistories")).size(), 1u)
      << "the load asks before the new-user flag is known; the appearances skip it";
}

TEST_F(KVTrainingCenterViewControllerTest, HidingATrainingAsksTheServerFirst) {
  finish(3);
  open();
  // Taken before the first swipe, because a successful hide removes the entry and row 0 then shows
  // another training.
  const int64_t hidden = centre->yourTrainingArray[0].trainingId;
  network(platform::Reachability::kStatusNotReachable);
  swipeAndDelete(0);
  settle();
  EXPECT_EQ(hudText(), "public_netError");
  EXPECT_TRUE(hides().empty());
  // Messages are waited out between the attempts, so that each hudText() check reads the message
  // of its own attempt.
  world->advance(5);  // the message goes

  network(platform::Reachability::kStatusReachableViaWiFi);
  service->setReply("PATCH", "trainingHistories", devcloud::Reply::json(500, {{"message", "down"}}));
  swipeAndDelete(0);
  settle();
  EXPECT_EQ(hudText(), Centre::kDeleteFailText);
  EXPECT_EQ(centre->yourTrainingArray.size(), 3u);
  world->advance(5);

  // Takes the canned reply away, and the service handles the request itself again.
  service->setReply("PATCH", "trainingHistories", std::nullopt);
  swipeAndDelete(0);
  settle();
  // Three swipes give two requests: the offline attempt sent none, while the failed one and the
  // successful one each sent a PATCH.
  ASSERT_EQ(hides().size(), 2u);
  // The id goes out as a string although the model holds it as an integer.
  EXPECT_EQ(base::parseJson(hides().back().body), (json{{"trainingId", std::to_string(hidden)}, {"isShow", false}}));
  ASSERT_EQ(centre->yourTrainingArray.size(), 2u);
  EXPECT_NE(centre->yourTrainingArray[0].trainingId, hidden);
  EXPECT_EQ(rowsPerSection()[0], 2u);
  EXPECT_EQ(KVTrainingDataManager::shareInstance()
                ->getTrainingDataKey<std::vector<KVTrainingCenterModel>>(KVTrainingDataManager::kYourTrainingKey)
                ->size(),
            3u)
      << "the cache waits for the next load";
  // The dereference reads the data source's answer; without it the check would be about whether
  // there is an answer.
  EXPECT_FALSE(*table()->dataSource.lock()->tableViewCanEditRowAtIndexPath(*table(), {1, 0}));
}

TEST_F(KVTrainingCenterViewControllerTest, LoadFailuresSaySoOncePerOpening) {
  // All three lists fail together, yet one message is expected for the whole load.
  for (const char* route : {"recommendedTrainings", "trainingHistories", "popularTopics"}) {
    service->setReply("GET", route, devcloud::Reply::json(500, {{"message", "down"}}));
  }
  open();
  EXPECT_TRUE(centre->loadDataFail);
  EXPECT_EQ(hudText(), Centre::kLoadFailText);
  world->advance(10);
  EXPECT_EQ(hudText(), "");
  navigation->pushViewController(std::make_shared<OpenedScreen>("Other"), false);
  settle();
  navigation->popViewControllerAnimated(false);
  settle();
  EXPECT_GE(requestsTo(userPath("recommendedTrainings")).size(), 3u) << "loaded again at the appearance";
  EXPECT_EQ(hudText(), "") << "not shown a second time";

  // Signed out the request layer's error reaches the lists: the spinner goes.
  navigation->popViewControllerAnimated(false);
  handler()->clear();
  open();
  world->advance(10);
  EXPECT_EQ(hudText(), "");
  // The flag still records the failure although no message is left on show.
  EXPECT_TRUE(centre->loadDataFail);
}

TEST_F(KVTrainingCenterViewControllerTest, OfflineTheCachedListsStayAndTheAppearanceSaysSo) {
  finish(4);
  open();
  network(platform::Reachability::kStatusNotReachable);
  // Drops the requests of the first opening, which filled the cache, so the check for none at the
  // end covers the offline opening alone.
  cloud.clearRequests();
  open();
  EXPECT_EQ(centre->yourTrainingArray.size(), 4u) << "from the cache";
  EXPECT_EQ(hudText(), "public_netError");
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(KVTrainingCenterViewControllerTest, TheLoadStartsTheResendOfPendingResults) {
  // The braces make a JSON array with one id, [3], and the id becomes the last part of the
  // resend's path.
  ASSERT_TRUE(KVTrainingDataManager::shareInstance()->saveTrainingDataKey(json{3},
                                                                          KVTrainingDataManager::kUnUploadCompleteKey));
  open();
  EXPECT_EQ(requestsTo(userPath("trainings/3")).size(), 1u);
  // Saved after the load has run, so the request for training 4 can come from the change of
  // network and not from the opening.
  ASSERT_TRUE(KVTrainingDataManager::shareInstance()->saveTrainingDataKey(json{4},
                                                                          KVTrainingDataManager::kUnUploadUnFinishKey));
  // The network has to go away first, so that the second call is a real return to being reachable.
  network(platform::Reachability::kStatusNotReachable);
  network(platform::Reachability::kStatusReachableViaWWAN);
  EXPECT_EQ(requestsTo(userPath("trainings/4")).size(), 1u) << "and again when the network comes back";
}

}  // namespace
}  // namespace trainingscreens
