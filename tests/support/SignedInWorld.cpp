#include "support/SignedInWorld.h"

#include "analysis/DayBuffer.h"
#include "band/sync/BandLogic.h"
#include "banddata/MinuteSample.h"
#include "banddata/health/KVAppleHealth.h"
#include "base/Calendar.h"
#include "devcloud/BandDataService.h"
#include "platform/Dispatch.h"
#include "platform/health/HealthStore.h"

namespace tarlin::test {

// Asleep until 08:00 in alternating light and deep hours, a morning walk, a
// lunchtime run and an evening walk.
base::Bytes SignedInWorld::weekDay() {
  return DayBuffer::awake().night(0, 479).walk(480, 509, 105).run(720, 749, 165).walk(1080, 1109).bytes();
}

void SignedInWorld::SetUp() {
  BandLogicWorld::SetUp();
  health_ = std::make_shared<platform::health::InMemoryHealthStore>();
  platform::health::HealthStore::install(health_);
  bandData_ = devcloud::BandDataService::install(cloud);
  BandLogic::setRawDataHandler(nullptr);  // the standard pipeline
  KVAppleHealth::shared()->requestSharing();

  // The band was last synchronised a week ago and holds every minute since.
  const base::Date now = BandLogicWorld::now();
  const base::Date today = base::Calendar::startOfDay(now);
  firstDay_ = base::Calendar::dateByAddingDays(today, 1 - kDays);
  base::Bytes minutes;
  const base::Bytes day = weekDay();
  for (int i = 0; i < kDays; ++i) minutes.insert(minutes.end(), day.begin(), day.end());
  minutes.resize(static_cast<size_t>((now.timeIntervalSince1970() - firstDay_.timeIntervalSince1970()) / 60) * 3);
  band_->storeMinutes(firstDay_, minutes);
  ASSERT_NO_FATAL_FAILURE(setLastSyncDate(firstDay_));

  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded)) << "the week did not synchronise";
  // The first run downloads what the cloud holds, then uploads the week; the
  // upload's answer marks the days sent.
  const std::string user = login_.appToken.userId;
  const std::string todayText = banddata::dayText(today);
  ASSERT_TRUE(runUntil([&] { return bandData_->days(user).count(todayText) == 1; }, 120)) << "nothing uploaded";
  ASSERT_TRUE(runUntil([] {
    auto pending = KVBandDataModel::srvUnsynchronizedModels();
    return pending.ok() && pending.value().empty();
  })) << "days left unsent";
  stateList_.clear();
  progressList_.clear();
}

void SignedInWorld::TearDown() {
  BandLogicWorld::TearDown();
  bandData_.reset();
  health_.reset();
}

std::vector<KVBandDataModel> SignedInWorld::storedDays() const {
  auto days = KVBandDataModel::allModels();
  EXPECT_TRUE(days.ok());
  return days.ok() ? days.value() : std::vector<KVBandDataModel>{};
}

}  // namespace tarlin::test
