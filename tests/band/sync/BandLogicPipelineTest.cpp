// The whole road of a synchronisation: the simulated band's backlog through
// the controller and the standard pipeline to the loopback cloud and the
// phone's health store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/BandLogicWorld.h"
#include "band/sync/BandLogic.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/MinuteSample.h"
#include "banddata/health/KVAppleHealth.h"
#include "base/Calendar.h"
#include "devcloud/BandDataService.h"
#include "platform/Dispatch.h"
#include "platform/health/HealthStore.h"

namespace tarlin::test {
namespace {

using platform::health::AuthorizationStatus;
using platform::health::Sample;
using platform::health::SampleType;
using ::testing::ElementsAre;

constexpr const char* kBandData = "/v1/data/band.json";

class BandLogicPipelineTest : public BandLogicWorld {
 protected:
  void SetUp() override {
    BandLogicWorld::SetUp();
    health_ = std::make_shared<platform::health::InMemoryHealthStore>();
    platform::health::HealthStore::install(health_);
    service_ = devcloud::BandDataService::install(cloud);
    BandLogic::setRawDataHandler(nullptr);
  }

  // `count` minutes of (category, intensity, steps).
  static base::Bytes repeat(size_t count, uint8_t category, uint8_t intensity, uint8_t steps) {
    base::Bytes out;
    for (size_t i = 0; i < count; ++i) out.insert(out.end(), {category, intensity, steps});
    return out;
  }

  std::shared_ptr<platform::health::InMemoryHealthStore> health_;
  std::shared_ptr<devcloud::BandDataService> service_;
};

TEST_F(BandLogicPipelineTest, ABacklogReachesTheCloudAndTheHealthStore) {
  KVAppleHealth::shared()->requestSharing();
  ASSERT_TRUE(runUntil(
      [&] {
        return health_->authorizationStatusForType(SampleType::StepCount) == AuthorizationStatus::SharingAuthorized;
      },
      10));

  // Yesterday awake with a 30-minute walk at 09:00 and a 30-minute run at
  // 18:00, then today until now (08:00), awake.
  const base::Date today = base::Calendar::startOfDay(now());
  const base::Date yesterday = base::Calendar::dateByAddingDays(today, -1);
  base::Bytes minutes = repeat(540, 0, 30, 0);
  for (const auto& part : {repeat(30, 0x11, 60, 100), repeat(510, 0, 30, 0), repeat(30, 0x52, 120, 160),
                           repeat(330, 0, 30, 0), repeat(480, 0, 30, 0)}) {
    minutes.insert(minutes.end(), part.begin(), part.end());
  }
  ASSERT_EQ(minutes.size(), (1440u + 480u) * 3);
  band_->storeMinutes(yesterday, minutes);
  setLastSyncDate(yesterday);

  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_THAT(stateList_,
              ElementsAre(kBandStateConnecting, kBandStateConnected, kBandStateSyncStarted, kBandStateSyncSucceeded));
  const std::string user = login_.appToken.userId;
  const std::string yesterdayText = banddata::dayText(yesterday);
  const std::string todayText = banddata::dayText(today);
  ASSERT_TRUE(runUntil([&] { return service_->days(user).count(todayText) == 1; }, 120));
  platform::runFor(30);

  // The cloud: the first full download, then the upload of both days.
  std::vector<std::string> calls;
  for (const auto& request : requestsTo(kBandData))
    calls.push_back(request.method + " " + request.paramOr("query_type"));
  EXPECT_THAT(calls, ElementsAre("GET summary", "GET detail", "POST "));
  auto days = service_->days(user);
  ASSERT_EQ(days.count(yesterdayText), 1u);
  ASSERT_TRUE(days.at(yesterdayText).minutes);
  EXPECT_EQ(*days.at(yesterdayText).minutes, std::string(minutes.begin(), minutes.begin() + 1440 * 3));
  EXPECT_EQ(devcloud::BandDataService::stepsOfSummary(days.at(yesterdayText).summary), 30 * 100 + 30 * 160);
  ASSERT_TRUE(days.at(todayText).minutes);
  EXPECT_EQ(days.at(todayText).minutes->substr(0, 480 * 3), std::string(minutes.begin() + 1440 * 3, minutes.end()));
  EXPECT_TRUE(service_->lastSyncDataTime(user));

  // The phone's own store: both days as the analysis makes them of the
  // minutes received (the walk and the run, the day's energy; no night).
  auto rows = KVBandDataModel::allModels();
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  struct Day {
    std::string text;
    int64_t steps;
    double calories;
  };
  std::vector<Day> storedDays;
  for (const KVBandDataModel& day : rows.value()) {
    ASSERT_TRUE(day.summaryOfBand) << day.dateText();
    EXPECT_EQ(day.summaryOfBand->sleepStart, KVBandSummary::kNoSleep) << day.dateText();
    EXPECT_EQ(day.summaryOfBand->sleepDeepCount + day.summaryOfBand->sleepLightCount, 0) << day.dateText();
    storedDays.push_back({day.dateText(), day.summaryOfBand->stepTotalCount, day.summaryOfBand->totalCalories});
  }
  ASSERT_EQ(storedDays.size(), 2u);
  EXPECT_EQ(storedDays[0].text, yesterdayText);
  EXPECT_EQ(storedDays[0].steps, 30 * 100 + 30 * 160);
  EXPECT_EQ(storedDays[0].calories, 1678);
  EXPECT_EQ(storedDays[1].text, todayText);
  EXPECT_EQ(storedDays[1].steps, 0);
  EXPECT_EQ(storedDays[1].calories, 449);  // the basal energy of eight hours

  // The health store: yesterday's walk and run as steps and energy; nothing
  // of today, which is still going on.
  double steps = 0;
  size_t energy = 0;
  for (const Sample& sample : health_->savedSamples()) {
    EXPECT_GE(sample.start, yesterday);
    EXPECT_LE(sample.end, today);
    if (sample.type == SampleType::StepCount && sample.quantity) steps += sample.quantity->value;
    if (sample.type == SampleType::ActiveEnergyBurned) ++energy;
  }
  EXPECT_EQ(steps, 30 * 100 + 30 * 160);
  EXPECT_GE(energy, 1u);

  auto stored = storedLastSyncDate();
  ASSERT_TRUE(stored);
  EXPECT_GT(*stored, yesterday);
}

}  // namespace
}  // namespace tarlin::test
