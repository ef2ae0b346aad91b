// The development world the screens open on: checks that what it promises is
// there, in the stores the screens read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "banddata/MinuteSample.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "blesim/SimulatedBand.h"
#include "devcloud/BandDataService.h"
#include "devcloud/DevCloud.h"
#include "devworld/Development.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/objectstore/ObjectContext.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVScaleInfo.h"
#include "sport/KVSportKiloInfoHandle.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportRunSettings.h"
#include "support/TestSupport.h"
#include "support/world/SignedInWorld.h"

namespace tarlin::test {
namespace {

class DataWorldTest : public SignedInWorld {};

TEST_F(DataWorldTest, TheUserTheBandAndAWeekOfAnalysedDaysAreThere) {
  auto profile = KVUserInfo::defaultUserInfo();
  const std::string user = profile->getUserId();
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(profile->getUserNickName(), devworld::kDemoNickname);
  EXPECT_GT(profile->getUserHeight(), 0);
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->currentPeripheralMACID(), world().band()->addressText());

  // What the analysis makes of the world's week for the demo user (the band
  // data tests check its formulas): a flow that stored another day's figures,
  // or none, differs here. Today (up to 08:00) has only its night and the
  // basal energy of eight hours behind it.
  struct Day {
    int64_t steps;
    double kilocalories;
    int64_t deepMinutes, lightMinutes;
  };
  // The basal energy is that of the profile's 36 years (born 1990-05).
  const Day expected[kDays] = {{6150, 1761, 230, 250},  {11100, 2090, 170, 190}, {6600, 1783, 240, 300},
                               {11450, 1952, 180, 240}, {13200, 2343, 120, 180}, {11100, 2076, 230, 250},
                               {0, 519, 180, 240}};
  std::vector<KVBandDataModel> days = storedDays();
  ASSERT_EQ(days.size(), static_cast<size_t>(kDays));
  for (int i = 0; i < kDays; ++i) {
    const KVBandDataModel& day = days[i];
    SCOPED_TRACE(day.dateText());
    EXPECT_EQ(day.date, base::Calendar::dateByAddingDays(firstDay(), i));
    ASSERT_TRUE(day.summaryOfBand);
    const KVBandSummary& stored = *day.summaryOfBand;
    EXPECT_EQ(stored.stepTotalCount, expected[i].steps);
    EXPECT_NEAR(stored.totalCalories, expected[i].kilocalories, 0.5);
    EXPECT_EQ(stored.sleepDeepCount, expected[i].deepMinutes);
    EXPECT_EQ(stored.sleepLightCount, expected[i].lightMinutes);
    EXPECT_EQ(stored.sleepStart, 0);
    EXPECT_EQ(stored.sleepStop, expected[i].deepMinutes + expected[i].lightMinutes);
    EXPECT_EQ(day.state, 2) << "uploaded";
  }
  ASSERT_TRUE(KVBandInfo::defaultBandInfo()->lastSyncDate());
  EXPECT_GT(*KVBandInfo::defaultBandInfo()->lastSyncDate(), firstDay());
}

TEST_F(DataWorldTest, TheScaleIsBoundWithItsWeighingsAndTheDaysAreInTheCloud) {
  EXPECT_TRUE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
  const std::string user = KVUserInfo::defaultUserInfo()->getUserId();
  EXPECT_GE(KVBodyfatHandler::bodyfatsWithMemberID(user).size(), 2u);
  EXPECT_NE(world().development().cloud().lastRequest("/v1/data/band.json"), std::nullopt);
}

// The home folder holds the band's and the scale's addresses, the e-mail
// address, tokens and the user's days: every file in it is the user's alone,
// whichever store wrote it, whatever the process's umask.
TEST_F(DataWorldTest, EveryFileOfTheHomeIsTheUsersAlone) {
  namespace fs = std::filesystem;
  std::vector<std::string> open;
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(world().homeFolder())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    if ((entry.status().permissions() & others) != fs::perms::none) {
      open.push_back(fs::relative(entry.path(), world().homeFolder()).string());
    }
  }
  EXPECT_GT(files, 20u) << "a signed-in world with a band, a scale and a run stores much";
  std::string shown;
  for (const std::string& path : open) shown += "\n  " + path;
  EXPECT_TRUE(open.empty()) << open.size() << " files others may read:" << shown;
}

// What a world holds of its run: every row of the run store as the screens
// read it, the files the recorder writes beside it, the story from the run
// on, and the clock.
struct HeldRun {
  std::vector<std::string> rows;
  std::map<std::string, std::string> files;
  std::vector<std::string> story;
  double now = 0;
};

std::string rowText(const platform::objectstore::StoreRow& row) {
  // Without the object's key: which keys a store hands out is its own affair.
  std::string text = row.id.entity.str();
  for (const auto& [name, value] : row.values) {
    text += " " + name + "=" +
            std::visit(
                [](const auto& v) -> std::string {
                  using T = std::decay_t<decltype(v)>;
                  if constexpr (std::is_same_v<T, std::monostate>)
                    return "none";
                  else if constexpr (std::is_same_v<T, std::string>)
                    return v;
                  else if constexpr (std::is_same_v<T, double>)
                    return base::stringWithFormat("%.17g", v);
                  else
                    return std::to_string(v);
                },
                value);
  }
  return text;
}

HeldRun heldRun(const std::vector<std::string>& story) {
  HeldRun held;
  auto stack = KVSportPersistenceStack::sharedInstance();
  auto main = stack->mainManagedObjectContext();
  main->performBlockAndWait([&] {
    for (const std::string& entity : main->model()->concreteEntities()) {
      auto rows = main->fetchRows(platform::objectstore::FetchRequest::fetchRequestWithEntityName(entity));
      ASSERT_TRUE(rows.ok()) << entity;
      for (const auto& row : rows.value()) held.rows.push_back(rowText(row));
    }
  });
  for (const char* name : {KVSportKiloInfoHandle::kKilometerFileName, KVSportKiloInfoHandle::kMileFileName,
                           KVSportRunConfigItem::kFileName}) {
    auto contents = platform::Files::readFile((std::filesystem::path(stack->storeDirectoryURL()) / name).string());
    held.files[name] = contents.ok() ? contents.value() : "missing";
  }
  bool told = false;
  for (const std::string& line : story) {
    told = told || line.rfind("Run recorded", 0) == 0;
    if (told) held.story.push_back(line);
  }
  held.now = platform::Clock::current().now().secondsSince1970;
  return held;
}

// Each world as a test would open it: on the test's start date, with no
// shared instance of the one before.
class RecordedRunTest : public ::testing::Test {
 protected:
  void TearDown() override { close(); }

  bool open(bool runRecordedOnce) {
    close();
    virtualClock().setNow(kStartDate);
    story_.clear();
    devworld::WorldOptions options;
    options.runRecordedOnce = runRecordedOnce;
    options.say = [this](std::string_view line) { story_.emplace_back(line); };
    auto started = devworld::DataWorld::start(std::move(options));
    EXPECT_TRUE(started.ok()) << started.error().toString();
    if (started.ok()) world_ = std::move(started.value());
    return started.ok();
  }
  void close() {
    if (!world_) return;
    platform::runUntilIdle();
    world_.reset();
    base::resetSharedInstances();
  }

  std::unique_ptr<devworld::DataWorld> world_;
  std::vector<std::string> story_;
};

TEST_F(RecordedRunTest, ALaterWorldTakesTheKeptRunAndHoldsWhatARecordingHolds) {
  // The first world of the process records its run; an earlier test's may have.
  ASSERT_TRUE(open(true));
  ASSERT_TRUE(open(true));
  EXPECT_TRUE(world_->tookKeptRun()) << "a world like the one before takes its run";
  const HeldRun taken = heldRun(story_);
  ASSERT_TRUE(open(false));
  EXPECT_FALSE(world_->tookKeptRun());
  const HeldRun recorded = heldRun(story_);

  EXPECT_GT(recorded.rows.size(), 2u) << "a summary and a detail at least";
  ASSERT_EQ(taken.rows.size(), recorded.rows.size());
  for (size_t i = 0; i < taken.rows.size(); ++i) {
    if (taken.rows[i] == recorded.rows[i]) continue;
    const auto [at, _] =
        std::mismatch(taken.rows[i].begin(), taken.rows[i].end(), recorded.rows[i].begin(), recorded.rows[i].end());
    const size_t from = std::max<ptrdiff_t>(0, at - taken.rows[i].begin() - 80);
    ADD_FAILURE() << "row " << i << " differs:\n  taken:    ..." << taken.rows[i].substr(from, 200)
                  << "\n  recorded: ..." << recorded.rows[i].substr(from, 200);
    break;
  }
  EXPECT_NE(recorded.files.at(KVSportKiloInfoHandle::kKilometerFileName), "missing");
  EXPECT_EQ(taken.files, recorded.files);
  ASSERT_FALSE(recorded.story.empty());
  EXPECT_EQ(taken.story, recorded.story);
  EXPECT_EQ(taken.now, recorded.now) << "the run's time passed for both";
}

TEST_F(RecordedRunTest, AWorldThatComesToTheRunLaterRecordsItsOwn) {
  ASSERT_TRUE(open(true));
  close();
  // A day on, the run would start at another instant: the kept one is not it.
  virtualClock().setNow(base::Date{kStartDate.secondsSince1970 + 24 * 3600});
  devworld::WorldOptions options;
  options.runRecordedOnce = true;
  auto started = devworld::DataWorld::start(std::move(options));
  ASSERT_TRUE(started.ok()) << started.error().toString();
  world_ = std::move(started.value());
  EXPECT_FALSE(world_->tookKeptRun());
}

}  // namespace
}  // namespace tarlin::test
