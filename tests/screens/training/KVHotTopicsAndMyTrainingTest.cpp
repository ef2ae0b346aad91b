// A hot topic's list and the user's trainings on the development cloud: the
// topic's load from setting its identifier, its cache entry, the network
// message; the user's list converted once, deleting on the server first
// (offline, failing, succeeding, the last row), and the rows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TrainingScreenWorld.h"
#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "platform/Reachability.h"
#include "platform/ui/NibRegistry.h"
#include "screens/training/KVHotTopicsViewController.h"
#include "screens/training/KVMyTrainingCell.h"
#include "screens/training/KVMyTrainingController.h"
#include "support/ui/UiDriver.h"
#include "training/KVTrainingDataManager.h"

namespace trainingscreens {
namespace {

using base::json;

class KVHotTopicsAndMyTrainingTest : public TrainingScreenTest {
 protected:
  void SetUp() override {
    TrainingScreenTest::SetUp();
    openedInPlaceOf({KVTrainingDetailScreen::kClassName});
  }
  template <class T>
  std::shared_ptr<T> make(const char* className) {
    auto made = platform::ui::ClassRegistry::shared().makeController(className);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded here
    // and null is returned. A controller of another class than T also comes back as null.
    EXPECT_TRUE(made.ok());
    return made.ok() ? std::dynamic_pointer_cast<T>(made.value()) : nullptr;
  }
  std::shared_ptr<KVHotTopicsViewController> openTopic(const std::string& id, const std::string& name) {
    auto topic = make<KVHotTopicsViewController>(KVHotTopicsScreen::kClassName);
    // Setting the identifier is what starts the load, so the network state and the server's
    // replies must be arranged before this helper is called.
    topic->setTrainingId(id);
    topic->setNameTitle(name);
    navigation = world->showInNavigation(topic);
    settle();
    return topic;
  }
  std::shared_ptr<KVMyTrainingController> openMine(const std::vector<KVTrainingCenterModel>& list) {
    auto mine = make<KVMyTrainingController>(KVMyTrainingScreen::kClassName);
    mine->setCellArray(list);
    navigation = world->showInNavigation(mine);
    settle();
    return mine;
  }
  static std::vector<KVTrainingCenterModel> trainings(std::initializer_list<int64_t> ids) {
    std::vector<KVTrainingCenterModel> list;
    for (int64_t id : ids) {
      KVTrainingCenterModel model;
      // The record's own id differs from the training's id (503 for training 3), so code that
      // sends or opens the wrong one of the two is caught.
      model.id = 500 + id;
      model.trainingId = id;
      model.name = "训练 " + std::to_string(id);
      // One millisecond over a minute, which tells rounding up (2) from cutting off (1).
      model.time = 60001;
      model.accumulationNumber = id;
      list.push_back(model);
    }
    return list;
  }
  // The list deletes by asking the server to hide a history, a PATCH with isShow false. Requests
  // the server answered with an error are counted as well, as they did leave the app.
  std::vector<devcloud::Request> hides() const {
    std::vector<devcloud::Request> found;
    for (const auto& request : cloud.requests()) {
      if (request.method == "PATCH" && request.path == userPath("trainingHistories")) found.push_back(request);
    }
    return found;
  }
  // Goes through the swipe and the confirmation button as a user would. A failed ASSERT leaves
  // only this helper and not the test that called it.
  void swipeAndDelete(const std::shared_ptr<platform::ui::TableView>& table, size_t row) {
    ASSERT_TRUE(world->driver().swipeToDelete(table, {0, row}));
    world->advance(0.5);
    // The cell is looked up after the swipe has had its 0.5 s, since the confirmation button is
    // read from the cell then shown at that row.
    auto swiped = table->cellForRowAtIndexPath({0, row});
    ASSERT_TRUE(swiped && swiped->deleteConfirmationView());
    ASSERT_TRUE(world->driver().tap(swiped->deleteConfirmationView()->button()));
    settle();
  }

  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVHotTopicsAndMyTrainingTest, ATopicLoadsWhenItsIdentifierIsSetAndCachesTheList) {
  auto topic = make<KVHotTopicsViewController>(KVHotTopicsScreen::kClassName);
  topic->setTrainingId("101");
  // Nothing has asked for the view yet, so the request counted below can only come from setting
  // the identifier.
  EXPECT_FALSE(topic->isViewLoaded());
  settle();
  EXPECT_EQ(requestsTo("/popularTopics/101/trainings").size(), 1u) << "before the view exists";
  EXPECT_EQ(topic->dataArray.size(), 3u);
  // The cache key ends in the topic's identifier, so each topic has an entry of its own.
  const auto cached = KVTrainingDataManager::shareInstance()->getTrainingDataKey<std::vector<KVTrainingCenterModel>>(
      "hotTopicDetailData101");
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->front().name, "全身燃脂");

  topic = openTopic("101", "七天瘦身计划");
  EXPECT_EQ(topic->titleLabel.lock()->text(), "七天瘦身计划");
  auto table = topic->tableView.lock();
  EXPECT_EQ(table->numberOfRowsInSection(0), 3u);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).size.height, 125);
  // Row 1 is the second training of the topic; its identifier reaches the detail screen as text.
  ASSERT_TRUE(world->driver().selectRow(table, {0, 1}));
  settle();
  auto detail = top<OpenedDetail>(*navigation);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->trainingID, "2");
}

TEST_F(KVHotTopicsAndMyTrainingTest, ATopicOfflineOrEmptyShowsWhatItHas) {
  // Offline, the topic shows its message and sends no request at all. Nothing is cached for 102 at
  // this point, so the list is empty.
  network(platform::Reachability::kStatusNotReachable);
  auto topic = openTopic("102", "办公室肩颈放松");
  EXPECT_TRUE(topic->dataArray.empty());
  EXPECT_EQ(hudText(), "public_netError");
  EXPECT_TRUE(cloud.requests().empty());

  network(platform::Reachability::kStatusReachableViaWiFi);
  service->setReply("GET", "popularTopics", devcloud::Reply::json(200, {{"items", json::array()}}));
  topic = openTopic("102", "办公室肩颈放松");
  EXPECT_TRUE(topic->dataArray.empty());
  const auto cached = KVTrainingDataManager::shareInstance()->getTrainingDataKey<std::vector<KVTrainingCenterModel>>(
      "hotTopicDetailData102");
  // An entry holding an empty list is not the same as no entry: the pointer must be set and the
  // list behind it empty.
  ASSERT_TRUE(cached) << "the empty list is stored";
  EXPECT_TRUE(cached->empty());

  service->setReply("GET", "popularTopics", devcloud::Reply::json(500, {{"message", "down"}}));
  // Overwrites the empty entry stored a moment ago with one training, so the single row seen after
  // the failed load can only have come from the cache.
  ASSERT_TRUE(KVTrainingDataManager::shareInstance()->saveTrainingDataKey(
      std::vector<KVTrainingCenterModel>(trainings({1})), "hotTopicDetailData102"));
  topic = openTopic("102", "办公室肩颈放松");
  EXPECT_EQ(hudText(), "同步失败，请重试");
  EXPECT_EQ(topic->dataArray.size(), 1u) << "the cache stays";
}

TEST_F(KVHotTopicsAndMyTrainingTest, MyTrainingsAreConvertedOnceAndDeletedOnTheServerFirst) {
  // The server gets the same two histories the screen is given, so a delete has something to hide.
  service->finishTraining(login.appToken.userId, 3);
  service->finishTraining(login.appToken.userId, 4);
  auto mine = openMine(trainings({3, 4}));
  auto table = mine->tableView.lock();
  ASSERT_TRUE(mine->cells);
  EXPECT_EQ(mine->cells->size(), 2u);
  // 60001 ms is a little over one minute and is shown as 2, rounded up.
  EXPECT_EQ((*mine->cells)[0].time, "2");
  // With the source list emptied, a second conversion would leave no cells. The two that remain
  // show that loadData() keeps the cells it already has.
  mine->cellArray.clear();
  mine->loadData();
  EXPECT_EQ(mine->cells->size(), 2u) << "converted once";
  EXPECT_EQ(table->contentInset().top, KVMyTrainingController::kTopInset);
  auto cell = std::dynamic_pointer_cast<KVMyTrainingCell>(table->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->nameLabel.lock()->text(), "训练 4");
  EXPECT_EQ(cell->numberLabel.lock()->text(), "4");

  // Three deletes of the same row follow: offline, refused by the server, and accepted. The row
  // may go only in the last case, so the first two must leave both cells in place.
  network(platform::Reachability::kStatusNotReachable);
  swipeAndDelete(table, 0);
  EXPECT_EQ(hudText(), "public_netError");
  EXPECT_TRUE(hides().empty());
  EXPECT_EQ(mine->cells->size(), 2u);
  // Lets the message run out, so the next hudText() reads the one its own delete puts up.
  world->advance(5);

  network(platform::Reachability::kStatusReachableViaWiFi);
  service->setReply("PATCH", "trainingHistories", devcloud::Reply::json(500, {{"message", "down"}}));
  swipeAndDelete(table, 0);
  EXPECT_EQ(hudText(), "删除失败，请重试");
  EXPECT_EQ(mine->cells->size(), 2u);
  world->advance(5);

  // Taking the set reply away lets the service answer by itself again, and the delete goes
  // through.
  service->setReply("PATCH", "trainingHistories", std::nullopt);
  swipeAndDelete(table, 0);
  // Two and not three: the refused and the accepted delete each sent a request, the offline one
  // did not.
  ASSERT_EQ(hides().size(), 2u);
  EXPECT_EQ(base::parseJson(hides().back().body), (json{{"trainingId", "3"}, {"isShow", false}}));
  ASSERT_EQ(mine->cells->size(), 1u);
  EXPECT_EQ((*mine->cells)[0].trainingId, "4");
  EXPECT_TRUE(mine->noCellView.lock()->isHidden());
  world->advance(5);
  // Training 4 has moved up to row 0 after the first removal.
  swipeAndDelete(table, 0);
  EXPECT_TRUE(mine->cells->empty());
  EXPECT_FALSE(mine->noCellView.lock()->isHidden()) << "the last one went";
}

TEST_F(KVHotTopicsAndMyTrainingTest, ARowOfMyTrainingsOpensTheDetailWithItsIdentifierText) {
  auto list = trainings({7});
  // Too large for 32 bits, so an identifier narrowed to int on its way to text would come out as
  // another number.
  list[0].trainingId = 1234567890123LL;
  auto mine = openMine(list);
  ASSERT_TRUE(world->driver().selectRow(mine->tableView.lock(), {0, 0}));
  settle();
  auto detail = top<OpenedDetail>(*navigation);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->trainingID, "1234567890123");
  EXPECT_TRUE(detail->hidesBottomBarWhenPushed);
}

}  // namespace
}  // namespace trainingscreens
