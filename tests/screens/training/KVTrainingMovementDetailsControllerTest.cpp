// The movement page on the development cloud: where the video plays from
// (the training's file, the page's own file, the stream while it fetches),
// the retries every 2 s as the network comes and goes with its message
// once, one player layer through next and previous, the buttons at the
// ends, the loop and the layer's height by screen width.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "TrainingScreenWorld.h"
#include "devcloud/DevCloud.h"
#include "platform/Console.h"
#include "platform/Reachability.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/NibRegistry.h"
#include "screens/training/KVTrainingMovementDetailsController.h"
#include "training/KVTrainingDetailModel.h"
#include "training/TrainingValues.h"

namespace trainingscreens {
namespace {

namespace fs = std::filesystem;
using base::json;
using Movement = KVTrainingMovementDetailsController;

// The page tests prepare the disk, the network or the cloud's replies before open(), because the
// page picks its source as it opens. A second open() in one test replaces both page and
// navigation.
class KVTrainingMovementDetailsControllerTest : public TrainingScreenTest {
 protected:
  void SetUp() override {
    TrainingScreenTest::SetUp();
    // The no-network message is remembered beyond a single page. Tests in one process share that
    // memory, so without the reset the offline test would depend on which tests ran before it.
    Movement::resetNoNetworkNoticeForTesting();
  }

  // The movement entries of a training as its detail page makes them.
  json entries(int64_t training, bool markDownloaded = false) const {
    const json detail = service->detail(training, cloud.baseUrl());
    json list = json::array();
    for (const json& entry : detail["content"]) {
      const auto action = KVTrainingDetailModel::modelWithDictCoachGender(entry, detail["coachGender"].get<int64_t>());
      list.push_back(action.movementEntry(markDownloaded));
    }
    return list;
  }
  // A failed ASSERT returns from this helper only; the test goes on with page null or left from an
  // earlier open(). The entries and index are set before the page is shown so that they are there
  // when its view loads.
  void open(const json& cellArray, size_t index) {
    auto made = platform::ui::ClassRegistry::shared().makeController(KVTrainingMovementScreen::kClassName);
    ASSERT_TRUE(made.ok());
    page = std::dynamic_pointer_cast<Movement>(made.value());
    ASSERT_TRUE(page);
    page->setMovementDic({{"cellArray", cellArray}, {"index", index}});
    navigation = world->showInNavigation(page);
    settle();
  }
  std::string playing() const { return page->videoPlayer->currentItem()->source(); }
  // Counts by class name, so a layer left behind by a change of movement would show up as a second
  // one.
  size_t playerLayers() const {
    size_t count = 0;
    for (const auto& layer : page->videoView.lock()->layer()->sublayers()) {
      count += std::string(layer->className()) == "PlayerLayer" ? 1 : 0;
    }
    return count;
  }
  size_t fetchesOf(const std::string& file) const {
    return requestsTo(std::string(devcloud::TrainingService::kMediaPrefix) + file).size();
  }
  void place(const std::string& path, const std::string& bytes) {
    // An ofstream does not create folders and fails silently without them, so the folder comes
    // first.
    fs::create_directories(training::mediaFolderPath());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The page's own copy is named after the movement's title, the training's copy after the cloud's
  // file, so 肩部绕环 can have both on disk.
  std::string savedPathOf(const std::string& name) const {
    return training::mediaFilePath(training::mediaFileName(name, "mp4"));
  }

  std::shared_ptr<Movement> page;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVTrainingMovementDetailsControllerTest, TheTrainingsOwnFileComesFirstThenThePagesThenTheStream) {
  // Training 5: 肩部绕环 (v10f) and 猫式伸展 (v8f), a female coach.
  const json downloaded = entries(5, true);
  place(training::mediaFilePath("v10f.mp4"), *service->media("v10f.mp4"));
  open(downloaded, 0);
  EXPECT_EQ(playing(), training::mediaFilePath("v10f.mp4"));
  // Five seconds hold two ticks of the 2 s timer, so a needless retry would show in the count.
  world->advance(5);
  EXPECT_EQ(fetchesOf("v10f.mp4"), 0u) << "nothing fetched, at once or by the timer";
  EXPECT_EQ(page->movementTitle.lock()->text(), "肩部绕环");
  EXPECT_EQ(page->movementLevel.lock()->text(), "肩部 初级");

  // Marked but missing, and the page's own file there: that one plays.
  fs::remove(training::mediaFilePath("v10f.mp4"));
  // The entry still says downloaded, so the page has to look at the disk and not rely on the mark.
  place(savedPathOf("肩部绕环"), *service->media("v10f.mp4"));
  open(downloaded, 0);
  EXPECT_EQ(playing(), savedPathOf("肩部绕环"));

  // Neither: the stream plays while the page fetches, then the saved file.
  open(downloaded, 1);
  // open() has already settled: the one fetch is over and the player has left the stream. The
  // stream itself is checked in the offline test.
  EXPECT_EQ(fetchesOf("v8f.mp4"), 1u);
  EXPECT_EQ(playing(), savedPathOf("猫式伸展")) << "after \"下载成功\" the file plays";
  EXPECT_FALSE(page->timer->isValid()) << "the retries end with the first success";
  EXPECT_EQ(fs::file_size(savedPathOf("猫式伸展")), service->media("v8f.mp4")->size());
}

TEST_F(KVTrainingMovementDetailsControllerTest, WithoutANetworkItStreamsSaysSoOnceAndFetchesWhenItReturns) {
  network(platform::Reachability::kStatusNotReachable);
  open(entries(5), 1);
  EXPECT_EQ(playing(), service->detail(5, cloud.baseUrl())["content"][1]["videos"][1]["url"]) << "the stream";
  EXPECT_EQ(hudText(), Movement::kNoNetworkText);
  world->advance(5);
  EXPECT_EQ(hudText(), "") << "the timer's later attempts stay silent";
  EXPECT_EQ(fetchesOf("v8f.mp4"), 0u);
  // A fresh page in the same run stays silent too, so the memory of the message cannot belong to
  // the page.
  open(entries(5), 0);
  EXPECT_EQ(hudText(), "") << "once a run of the application";

  network(platform::Reachability::kStatusReachableViaWiFi);
  // A full interval holds a tick whatever the timer's phase; settle() then lets the fetch finish
  // and the saved file take over.
  world->advance(2);
  settle();
  EXPECT_EQ(fetchesOf("v10f.mp4"), 1u) << "the next tick fetches";
  EXPECT_EQ(playing(), savedPathOf("肩部绕环"));
}

TEST_F(KVTrainingMovementDetailsControllerTest, AFailedFetchIsTriedAgainByTheTimerOneAtATime) {
  // This reply stands until std::nullopt takes it away below, so one and the same page meets
  // failures first and then a success.
  service->setReply("GET", "media", devcloud::Reply::json(500, {{"message", "down"}}));
  open(entries(5), 1);
  EXPECT_EQ(hudText(), "下载失败，请重试");
  world->advance(2);
  settle();
  const size_t tried = fetchesOf("v8f.mp4");
  // One try at the opening and at least one from the timer.
  EXPECT_GE(tried, 2u);
  EXPECT_FALSE(fs::exists(savedPathOf("猫式伸展")));
  service->setReply("GET", "media", std::nullopt);
  world->advance(2);
  settle();
  EXPECT_EQ(playing(), savedPathOf("猫式伸展"));
  const size_t done = fetchesOf("v8f.mp4");
  world->advance(6);
  EXPECT_EQ(fetchesOf("v8f.mp4"), done) << "no more tries once it is there";
}

TEST_F(KVTrainingMovementDetailsControllerTest, NextAndPreviousKeepOneLayerAndTheButtonsTellTheEnds) {
  for (const std::string& file : service->mediaFilesOf(4)) {
    // The length test also keeps the unsigned size() - 4 from wrapping around on a short name.
    if (file.size() > 4 && file.substr(file.size() - 4) == ".mp4") {
      place(training::mediaFilePath(file), *service->media(file));
    }
  }
  open(entries(4, true), 0);
  EXPECT_TRUE(navigation->isNavigationBarHidden()) << "the page's own back button is the way out";
  auto previous = page->preVideoButton.lock(), next = page->nextVideoButton.lock();
  EXPECT_FALSE(previous->isEnabled());
  EXPECT_EQ(previous->alpha(), Movement::kDisabledAlpha);
  EXPECT_TRUE(next->isEnabled());
  EXPECT_EQ(next->alpha(), 1);
  // Five steps from index 0 reach the last movement, 5. The extra press further down must
  // therefore change nothing.
  for (int i = 0; i < 5; ++i) page->nextVideoButtonAction();
  EXPECT_EQ(page->index, 5u);
  EXPECT_FALSE(next->isEnabled());
  EXPECT_EQ(next->alpha(), Movement::kDisabledAlpha);
  page->nextVideoButtonAction();
  EXPECT_EQ(page->index, 5u);
  page->previousVideoButtonAction();
  // Index 4 now: going on to 5 and back to 4 has to give the same source.
  const std::string shown = playing();
  page->nextVideoButtonAction();
  page->previousVideoButtonAction();
  EXPECT_EQ(playing(), shown) << "the same movement again";
  EXPECT_EQ(playerLayers(), 1u);
  EXPECT_EQ(page->playerLayer->frame().size.height, 211);

  // A single movement is first and last at once, so both buttons are off.
  open(json::array({entries(4, true)[0]}), 0);
  EXPECT_FALSE(page->preVideoButton.lock()->isEnabled());
  EXPECT_FALSE(page->nextVideoButton.lock()->isEnabled());
}

TEST_F(KVTrainingMovementDetailsControllerTest, TheVideoLoopsFromItsStart) {
  place(training::mediaFilePath("v10f.mp4"), *service->media("v10f.mp4"));
  open(entries(5, true), 0);
  const auto capture = platform::Console::capture();
  // Half a second past the end, a looping player stands near 0.5 s. One that merely stopped would
  // stand at the full duration, which the check against the duration less one second tells apart.
  world->advance(page->videoPlayer->currentItem()->duration() + 0.5);
  EXPECT_EQ(page->videoPlayer->rate(), 1) << "playing again";
  EXPECT_LT(page->videoPlayer->currentTime(), page->videoPlayer->currentItem()->duration() - 1) << "from the start";
  bool said = false;
  for (const std::string& line : capture.lines()) said |= line == "视频播放完成.";
  EXPECT_TRUE(said);

  // Gone from the screen, its timer stops.
  navigation->popViewControllerAnimated(false);
  settle();
  // The test still holds the page, so it is leaving the screen that stops the timer, not the
  // page's destruction.
  EXPECT_FALSE(page->timer->isValid());
}

TEST_F(KVTrainingMovementDetailsControllerTest, TheModelRewritesLocationAndLevel) {
  struct Case {
    json location;
    json difficulty;
    const char* place;
    const char* level;
  };
  // The location is JSON text inside a string, and only its first name is kept. An empty list,
  // broken text, null or a name that is a number gives an empty place. The text "2" reads as 2,
  // and 0 ends up at 高级 just like 3.
  const Case cases[] = {
      {R"([{"name": "腿部"}, {"name": "臀部"}])", 1, "腿部", "初级"},
      {"[]", 2, "", "中级"},
      {"not json", 3, "", "高级"},
      {nullptr, "2", "", "中级"},
      {R"([{"name": 5}])", 0, "", "高级"},
  };
  for (const Case& c : cases) {
    const KVTraningMovementsModel model =
        Movement::movementWithEntry({{"location", c.location}, {"difficultyDegree", c.difficulty}, {"other", 1}});
    EXPECT_EQ(model.location, c.place) << c.location.dump();
    EXPECT_EQ(model.difficultyDegree, c.level) << c.difficulty.dump();
  }
}

class KVTrainingMovementOn320Test : public KVTrainingMovementDetailsControllerTest {
 protected:
  // GoogleTest constructs the fixture before it calls SetUp, so the smaller phone is already
  // chosen when the base class sets up the test.
  KVTrainingMovementOn320Test() { worldOptions.profile = platform::ui::DeviceProfile::phone4Inch(); }
};

TEST_F(KVTrainingMovementOn320Test, ThePlayerLayerIs180PointsHigh) {
  open(entries(1, true), 0);
  EXPECT_EQ(page->playerLayer->frame().size.height, 180);
  EXPECT_EQ(page->playerLayer->frame().size.width, 320);
  EXPECT_EQ(page->videoView.lock()->frame(), platform::ui::Rect::make(0, 64, 320, 320));
  EXPECT_EQ(page->playerLayer->videoGravity(), platform::media::VideoGravity::resizeAspectFill);
}

}  // namespace
}  // namespace trainingscreens
