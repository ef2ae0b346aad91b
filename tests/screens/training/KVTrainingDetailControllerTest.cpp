// A training's detail page on the development cloud: its rounds, header and
// summary, the media download run (the mobile-network question at its
// threshold, parallel transfers, a file shared by rounds fetched once and
// counted for each, cancel, a file cut short fetched again, a server file of
// the wrong length failing) and what it opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "TrainingScreenWorld.h"
#include "devcloud/DevCloud.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Window.h"
#include "screens/training/KVTrainingDetailController.h"
#include "screens/training/KVTrainingDetailHeaderView.h"
#include "screens/training/KVTrainingDetailTableViewCell.h"
#include "support/ui/UiDriver.h"
#include "training/KVTrainingDataManager.h"
#include "training/TrainingMediaTransfers.h"
#include "training/TrainingValues.h"

namespace trainingscreens {
namespace {

namespace fs = std::filesystem;
using base::json;
using Detail = KVTrainingDetailController;

// Follows a training from its record to the player: open() shows the page, the record's actions
// become rounds and a list of media files, the files are compared by length with what is on disk,
// and what is missing is transferred before the player is pushed. Replies and files are put in
// place before open() or before Start, depending on which step reads them. Tests that need to look
// into a running download hold a reply at the server and release it later. The media folder and
// the shared transfer object outlive a single page, so a second page or a second Start builds on
// what earlier ones left there.
class KVTrainingDetailControllerTest : public TrainingScreenTest {
 protected:
  void SetUp() override {
    TrainingScreenTest::SetUp();
    // Start pushes the player and a row pushes the movement page; the tests look for recording
    // screens in their place and read what was handed over.
    openedInPlaceOf({KVTrainingPlayScreen::kClassName, KVTrainingMovementScreen::kClassName});
  }

  void open(const std::string& id) {
    auto made = platform::ui::ClassRegistry::shared().makeController(KVTrainingDetailScreen::kClassName);
    ASSERT_TRUE(made.ok());
    detail = std::dynamic_pointer_cast<Detail>(made.value());
    ASSERT_TRUE(detail);
    // The id is set before the page is shown, because showing it starts the load for that id.
    detail->setTrainingID(id);
    navigation = world->showInNavigation(detail);
    settle();
  }
  std::shared_ptr<platform::ui::TableView> table() const { return detail->tableView.lock(); }
  void start() {
    ASSERT_TRUE(world->driver().tap(detail->startTrainingButton.lock()));
    // Runs the tap itself. Tests that need the transfers finished call settle() afterwards.
    world->settle();
  }
  // The page hides its start button for as long as a download runs, and that is what is read here.
  bool downloading() const { return detail->startTrainingButton.lock()->isHidden(); }
  double bar() const { return detail->downloadProgress.lock()->progress(); }
  std::vector<devcloud::Request> mediaRequests() const {
    std::vector<devcloud::Request> found;
    for (const auto& request : cloud.requests()) {
      // rfind with position 0 matches at the very start, which makes it a prefix test. Images lie
      // under the same prefix and are left out, since they would spoil the counts of audio and
      // video files.
      if (request.path.rfind(devcloud::TrainingService::kMediaPrefix, 0) == 0 &&
          request.path.find(".png") == std::string::npos) {
        found.push_back(request);
      }
    }
    return found;
  }
  std::string mediaPath(const std::string& file) const { return training::mediaFilePath(file); }
  // The media folder's files, the downloads' temporary ones included.
  static std::vector<std::string> mediaFolder() {
    std::vector<std::string> names;
    // With an error code a folder that does not exist yet gives an empty list instead of an
    // exception.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(training::mediaFolderPath(), ignored)) {
      names.push_back(entry.path().filename().string());
    }
    // The order of directory entries is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }
  void placeFile(const std::string& file, const std::string& bytes) {
    // A stream does not create folders, so the folder is made first; one that is already there is
    // no error. The temporary stream closes at the end of its statement, so the bytes are on disk
    // when the helper returns.
    fs::create_directories(training::mediaFolderPath());
    std::ofstream(mediaPath(file), std::ios::binary) << bytes;
  }
  // A detail record of the service with the first action's declared sizes
  // changed.
  json recordWithSizes(int64_t training, int64_t audio, int64_t video) const {
    json record = service->detail(training, cloud.baseUrl());
    // Changes what the record declares, not the bytes the service sends. A file that was right
    // before then counts as missing, and one fetched under such a record fails its length check.
    record["content"][0]["audio"]["size"] = audio;
    for (json& v : record["content"][0]["videos"]) v["size"] = video;
    return record;
  }
  std::shared_ptr<platform::ui::AlertView> alert() const { return tarlin::test::UiDriver::frontAlert(); }

  std::shared_ptr<Detail> detail;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVTrainingDetailControllerTest, RoundsAreRunsOfEqualRoundWithTheirTitles) {
  open("9");
  ASSERT_EQ(detail->cellArray.size(), 7u);
  EXPECT_EQ(table()->numberOfSections(), 7u);
  EXPECT_EQ(table()->rectForHeaderInSection(0).size.height, 45);
  EXPECT_EQ(table()->rectForRowAtIndexPath({0, 0}).size.height, 80);
  // The header is null while its section is out of view; the last round is then scrolled in and
  // asked for again.
  auto last = std::dynamic_pointer_cast<KVTrainingDetailHeaderView>(table()->headerViewForSection(6));
  if (!last) {
    table()->scrollToRowAtIndexPath({6, 0}, platform::ui::TableViewScrollPosition::top, false);
    world->settle();
    last = std::dynamic_pointer_cast<KVTrainingDetailHeaderView>(table()->headerViewForSection(6));
  }
  ASSERT_TRUE(last);
  EXPECT_EQ(last->title.lock()->text(), "第七轮");
  // The argument counts from 0. Index 6 still has a written-out numeral, while index 7 falls back
  // to the digit 8.
  EXPECT_EQ(detail->roundTitle(7), "第8轮");
  EXPECT_EQ(detail->actionPushArray.size(), 14u);
  EXPECT_EQ(detail->trainingNameLabel.lock()->text(), "七轮挑战");
  EXPECT_EQ(detail->levelLabel.lock()->text(), "困难");
  EXPECT_EQ(detail->starImageView.lock()->image()->name(), "star_grade3");
  EXPECT_EQ(detail->consumeLabel.lock()->text(), "210");
  // 420 s of actions and 195 s of rests make 615 s, or 10.25 minutes, hence 11.
  EXPECT_EQ(detail->timeLabel.lock()->text(), "11") << "7 × (30 + 30) s of actions and 13 rests of 15 s, rounded up";

  open("1");
  EXPECT_EQ(table()->numberOfSections(), 1u);
  EXPECT_EQ(table()->rectForHeaderInSection(0).size.height, 0) << "one round shows no header";
  EXPECT_FALSE(table()->headerViewForSection(0)) << "nor a title drawn over the first row";
  EXPECT_EQ(detail->levelLabel.lock()->text(), "入门");
  EXPECT_EQ(detail->starImageView.lock()->frame().size, detail->starImageView.lock()->image()->size())
      << "one star is not stretched to three stars' room";
  auto cell = std::dynamic_pointer_cast<KVTrainingDetailTableViewCell>(table()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->actionName.lock()->text(), "开合跳");
  EXPECT_EQ(cell->needRepeatCountLabel.lock()->text(), "30");
  EXPECT_EQ(cell->unitLable.lock()->text(), "秒");

  // Mixed round values, a record without content: defined rows.
  json odd = service->detail(4, cloud.baseUrl());
  // A round given as text does not equal the same round given as a number, and a missing one
  // equals neither. The first round's three actions therefore split into three runs, and the
  // untouched second round is the fourth.
  odd["content"][1]["round"] = "1";
  odd["content"][2].erase("round");
  service->setReply("GET", "detail", devcloud::Reply::json(200, odd));
  open("4");
  EXPECT_EQ(detail->cellArray.size(), 4u) << "1, then \"1\", then none, then the second round";
  service->setReply("GET", "detail", devcloud::Reply::json(200, {{"id", 4}, {"name", "空"}}));
  // An id not opened earlier in this test, with a record that has a name but no content: no rounds
  // and no sections, and no failure.
  open("40");
  EXPECT_TRUE(detail->cellArray.empty());
  EXPECT_EQ(table()->numberOfSections(), 0u);
}

TEST_F(KVTrainingDetailControllerTest, TheCachedRecordShowsOfflineAndTheServersReplacesIt) {
  // This first opening, made online, is what puts the record into the cache.
  open("5");
  const std::string key = KVTrainingDataManager::composedKey(KVTrainingDataManager::kDetailTrainingPrefix, "5");
  ASSERT_TRUE(KVTrainingDataManager::shareInstance()->getTrainingDataKey<json>(key)) << "cached";
  network(platform::Reachability::kStatusNotReachable);
  // Cleared so that the later check for no requests covers the offline opening alone.
  cloud.clearRequests();
  open("5");
  EXPECT_EQ(detail->trainingNameLabel.lock()->text(), "肩背舒展");
  EXPECT_EQ(hudText(), "public_netError");
  EXPECT_TRUE(cloud.requests().empty());

  network(platform::Reachability::kStatusReachableViaWiFi);
  service->setReply("GET", "detail", devcloud::Reply::json(200, json::object()));
  open("5");
  EXPECT_EQ(detail->trainingNameLabel.lock()->text(), "肩背舒展") << "an empty reply keeps what is shown";
  // The labels still show the cached training while the record behind them is empty. Start depends
  // on the record and not on the labels, so it does nothing.
  EXPECT_TRUE(detail->trainingDataDict.empty());
  start();
  EXPECT_FALSE(downloading()) << "no record, no start";
}

TEST_F(KVTrainingDetailControllerTest, AllFilesLandInParallelAndThePlayerStartsOnce) {
  open("3");
  const size_t files = service->mediaFilesOf(3).size();
  const std::string prefix = devcloud::TrainingService::kMediaPrefix;
  // Both holds are set before Start, or the replies could be gone before the test gets to look.
  auto first = cloud.hold("GET", prefix + "a2.mp3");
  auto second = cloud.hold("GET", prefix + "v9m.mp4");
  // The action itself: a tap would pump the main queue, which waits for the
  // held transfers.
  detail->startTrainingClicked();
  EXPECT_TRUE(downloading());
  // Neither reply is released until both requests have arrived. Transfers run one after the other
  // would never bring the second, and the wait would fail.
  ASSERT_TRUE(first->waitForArrivals(1));
  ASSERT_TRUE(second->waitForArrivals(1)) << "both held at once: the transfers run side by side";
  first->open();
  second->open();
  settle();
  // The server's log and the transfer object's own count have to agree: one request for each file.
  EXPECT_EQ(mediaRequests().size(), files);
  EXPECT_EQ(training::TrainingMediaTransfers::shared().startedCount(), files);
  EXPECT_EQ(bar(), 1);
  auto player = top<OpenedPlayer>(*navigation);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->trainingArray.size(), 6u);
  EXPECT_EQ(player->trainingArray[0].actionName(), "开合跳");
  // The number of actions and the time are handed over as strings, the id as a number; the
  // player's side has to read them that way.
  EXPECT_EQ(player->trainingDic["cellNumber"], "6");
  EXPECT_EQ(player->trainingDic["trainingName"], "全身燃脂");
  EXPECT_EQ(player->trainingDic["id"], 3);
  // The record's time is JSON text inside a JSON string, so it is parsed a second time to reach
  // the value for each gender.
  const json times = json::parse(service->detail(3, cloud.baseUrl())["time"].get<std::string>());
  EXPECT_EQ(player->trainingDic["time"], std::to_string(times["male"].get<int64_t>())) << "a male coach";
  EXPECT_TRUE(player->hidesBottomBarWhenPushed);
  EXPECT_FALSE(downloading());
  // A second push of the player would make this 4.
  EXPECT_EQ(navigation->viewControllers().size(), 3u) << "pushed once";

  // Every file present now: Start plays at once.
  navigation->popViewControllerAnimated(false);
  settle();
  // Cleared after the first run, so an empty log proves that the second Start found all files on
  // disk.
  cloud.clearRequests();
  start();
  EXPECT_TRUE(mediaRequests().empty());
  EXPECT_TRUE(top<OpenedPlayer>(*navigation));
}

TEST_F(KVTrainingDetailControllerTest, TheSummaryTakesTheOtherGendersTimeWhenTheCoachsIsMissing) {
  json record = service->detail(1, cloud.baseUrl());
  // Leaves one entry in the time text, for the gender that is not the coach's. The summary for the
  // player takes it, while the header's label stays at 0.
  record["time"] = R"({"male": 123456})";
  service->setReply("GET", "detail", devcloud::Reply::json(200, record));
  open("1");
  EXPECT_EQ(detail->trainingDic()["time"], "123456") << "a female coach, a male entry only";
  EXPECT_EQ(detail->timeLabel.lock()->text(), "0") << "the header's duration has no fallback";
  record.erase("time");
  service->setReply("GET", "detail", devcloud::Reply::json(200, record));
  open("1");
  EXPECT_EQ(detail->timeLabel.lock()->text(), "0");
  // With no time at all the summary holds an empty string where the label shows 0.
  EXPECT_EQ(detail->trainingDic()["time"], "");
}

TEST_F(KVTrainingDetailControllerTest, OnTheMobileNetworkItAsksFrom5120KiBMissing) {
  network(platform::Reachability::kStatusReachableViaWWAN);
  struct Case {
    int64_t missing;  // bytes of the first action's two files
    bool asks;
  };
  // 5120 KiB is 5,242,880 bytes. Exactly that many missing bytes bring up the question; one byte
  // less starts the download without it.
  for (const Case& c : {Case{5120 * 1024, true}, Case{5120 * 1024 - 1, false}}) {
    SCOPED_TRACE(c.missing);
    // The transfer object is shared by both cases, so each begins with a fresh one.
    training::TrainingMediaTransfers::resetForTesting();
    // Every other file present, so only the first action's are missing.
    const json base = service->detail(1, cloud.baseUrl());
    // The first action's files are written too, with their real bytes. They count as missing all
    // the same, because the record below declares other lengths for them.
    for (const json& entry : base["content"]) {
      const std::string audio = entry["audio"]["id"].get<std::string>() + ".mp3";
      placeFile(audio, *service->media(audio));
      for (const json& v : entry["videos"]) {
        const std::string video = v["id"].get<std::string>() + ".mp4";
        placeFile(video, *service->media(video));
      }
    }
    // The two declared sizes add up to c.missing: for the first case 1,024 bytes of audio and
    // 5,241,856 of video.
    service->setReply("GET", "detail", devcloud::Reply::json(200, recordWithSizes(1, 1024, c.missing - 1024)));
    open("1");
    cloud.clearRequests();
    detail->startTrainingClicked();
    EXPECT_EQ(alert() != nullptr, c.asks);
    // While the question is open nothing is downloading; without a question the run begins in the
    // same call.
    EXPECT_EQ(downloading(), !c.asks);
    if (c.asks) {
      EXPECT_EQ(alert()->message(), Detail::kMobileWarningText);
      EXPECT_EQ(alert()->title(), "");
      EXPECT_EQ(alert()->buttonTitleAtIndex(0), "取消");
      world->advance(0.5);  // shown
      // Declining is tried first and must send nothing. The second Start has to ask again before
      // the run goes on.
      ASSERT_TRUE(world->driver().answerAlert("取消"));
      world->advance(1);
      EXPECT_FALSE(downloading());
      EXPECT_TRUE(mediaRequests().empty());
      detail->startTrainingClicked();
      world->advance(0.5);
      ASSERT_TRUE(world->driver().answerAlert("继续"));
    }
    settle();
    EXPECT_FALSE(mediaRequests().empty()) << "the run went";
    // The declared sizes are not the files': the run fails.
    EXPECT_EQ(hudText(), Detail::kDownloadFailText);
    world->advance(5);
  }
  network(platform::Reachability::kStatusReachableViaWiFi);
  // 99 MiB is far above the limit, so the missing question can be put down to Wi-Fi and not to the
  // size.
  service->setReply("GET", "detail", devcloud::Reply::json(200, recordWithSizes(1, 1024, 99 * 1024 * 1024)));
  open("1");
  detail->startTrainingClicked();
  EXPECT_FALSE(alert()) << "never on Wi-Fi";
  EXPECT_TRUE(downloading());
  settle();
}

TEST_F(KVTrainingDetailControllerTest, AnActionInThreeRoundsIsFetchedOnceAndCountedThrice) {
  open("2");
  ASSERT_EQ(detail->cellArray.size(), 3u);
  double once = 0;
  // Adds up each distinct file once, the amount that really has to be transferred.
  for (const std::string& file : service->mediaFilesOf(2)) once += static_cast<double>(service->media(file)->size());
  EXPECT_EQ(detail->mediaSums().total, 3 * once);
  start();
  EXPECT_EQ(detail->totalSize, 3 * once);
  settle();
  EXPECT_EQ(training::TrainingMediaTransfers::shared().startedCount(), service->mediaFilesOf(2).size());
  EXPECT_EQ(mediaRequests().size(), service->mediaFilesOf(2).size());
  // One landed file is credited to all three rounds. Counted once, the present bytes would stop at
  // a third of the total and the progress would never be full.
  EXPECT_EQ(detail->existSize, 3 * once);
  EXPECT_TRUE(top<OpenedPlayer>(*navigation));
}

TEST_F(KVTrainingDetailControllerTest, CancelLeavesNoPartialFileAndALaterStartCountsWhatLanded) {
  open("5");
  // Keeps one transfer unfinished, so that the cancel surely meets a running download.
  auto held = cloud.hold("GET", std::string(devcloud::TrainingService::kMediaPrefix) + "v8f.mp4");
  detail->startTrainingClicked();
  ASSERT_TRUE(held->waitForArrivals(1));
  detail->cancelDownloadButtonClicked();
  // The cancels end the transfers before the held reply goes; a reply that
  // beat its cancel would land whole, which is right but not this case.
  world->settle();
  held->open();
  settle();
  EXPECT_FALSE(downloading());
  EXPECT_EQ(hudText(), "") << "no message after a cancel";
  EXPECT_FALSE(top<OpenedPlayer>(*navigation));
  // Unfinished transfers are written under names containing .download; none of these may remain
  // after a cancel.
  for (const std::string& name : mediaFolder()) EXPECT_EQ(name.find(".download"), std::string::npos) << name;
  EXPECT_FALSE(fs::exists(mediaPath("v8f.mp4")));

  // What landed before the cancel counts as present; the rest is fetched.
  std::set<std::string> missing;
  // How many files landed before the cancel depends on timing, so the missing ones are worked out
  // from the disk. A file that is absent sets the error code and is counted like one of the wrong
  // length.
  for (const std::string& file : service->mediaFilesOf(5)) {
    std::error_code error;
    if (fs::file_size(mediaPath(file), error) != service->media(file)->size() || error) missing.insert(file);
  }
  EXPECT_TRUE(missing.count("v8f.mp4"));
  cloud.clearRequests();
  start();
  settle();
  // Compared as names: the server may still log a request the cancel cut off.
  std::set<std::string> fetched;
  for (const auto& request : mediaRequests()) {
    fetched.insert(request.path.substr(std::string(devcloud::TrainingService::kMediaPrefix).size()));
  }
  // Equality works both ways: what was missing is fetched, and what had landed is not fetched
  // again.
  EXPECT_EQ(fetched, missing);
  EXPECT_TRUE(top<OpenedPlayer>(*navigation));
}

TEST_F(KVTrainingDetailControllerTest, AFileCutShortIsFetchedAgainAndAWrongLengthFails) {
  // The first 100 bytes stand for an interrupted download. The file exists, but its length differs
  // from the record's, so it does not count as present.
  placeFile("a10.mp3", service->media("a10.mp3")->substr(0, 100));
  open("5");
  const auto sums = detail->mediaSums();
  EXPECT_LT(sums.present, sums.total);
  start();
  settle();
  EXPECT_EQ(fs::file_size(mediaPath("a10.mp3")), service->media("a10.mp3")->size()) << "fetched again, whole";
  EXPECT_TRUE(top<OpenedPlayer>(*navigation));

  navigation->popViewControllerAnimated(false);
  // With the other files whole on disk, this is the one file the second Start has to fetch.
  fs::remove(mediaPath("v8f.mp4"));
  service->truncateMedia("v8f.mp4", 50);
  start();
  settle();
  EXPECT_EQ(hudText(), Detail::kDownloadFailText);
  EXPECT_FALSE(downloading());
  // A file of the wrong length is not left in the folder, where it would pass for a download, and
  // the page stays on top with no player pushed.
  EXPECT_FALSE(fs::exists(mediaPath("v8f.mp4")));
  EXPECT_EQ(navigation->topViewController(), detail);
}

TEST_F(KVTrainingDetailControllerTest, ARowOpensItsMovementCountedOverAllRounds) {
  open("4");
  ASSERT_TRUE(world->driver().selectRow(table(), {1, 2}));
  settle();
  auto movement = top<OpenedMovement>(*navigation);
  ASSERT_TRUE(movement);
  // The index runs on over the rounds: 3 rows in the first round plus row 2 of the second make 5,
  // the last of 6 entries.
  EXPECT_EQ(movement->movementDic["index"], 5);
  ASSERT_EQ(movement->movementDic["cellArray"].size(), 6u);
  const json& entry = movement->movementDic["cellArray"][5];
  EXPECT_EQ(entry["name"], "臀桥");
  // Nothing has been downloaded in this test, so the flag is 0, yet the entry already names the
  // path where the video will lie.
  EXPECT_EQ(entry["isDownloaded"], 0);
  EXPECT_EQ(entry["actionVideoPath"], mediaPath("v7f.mp4"));
  EXPECT_TRUE(movement->hidesBottomBarWhenPushed);
}

}  // namespace
}  // namespace trainingscreens
