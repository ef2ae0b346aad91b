/*
 * Builds a week of band data and pushes it through a real synchronisation before the test body
 * runs. Services and stores are installed first, then the band's memory is filled, then the
 * controller syncs and set-up waits for the upload to be acknowledged. A test thus starts with no
 * unsent days and with empty state and progress lists.
 */
#include "support/SignedInWorld.h"

#include "band/sync/BandLogic.h"
#include "banddata/MinuteSample.h"
#include "banddata/health/KVAppleHealth.h"
#include "base/Calendar.h"
#include "devcloud/BandDataService.h"
#include "foundation/KVAppCommonInfo.h"
#include "platform/Dispatch.h"
#include "platform/health/HealthStore.h"

namespace tarlin::test {

namespace {

// Both ends are included. Minute m occupies bytes 3m to 3m + 2, so minute 480 starts at byte 1440.
void fill(base::Bytes& day, int first, int last, uint8_t category, uint8_t intensity, uint8_t steps) {
  for (int m = first; m <= last; ++m) {
    day[m * 3] = category;
    day[m * 3 + 1] = intensity;
    day[m * 3 + 2] = steps;
  }
}

}  // namespace

base::Bytes SignedInWorld::weekDay() {
  constexpr uint8_t kRest = 30, kWalk = 0x11, kRun = 0x52;
  base::Bytes day(1440 * 3);
  fill(day, 0, 1439, 0, kRest, 0);
  // Night: still hours with a few restless minutes.
  for (int start = 0; start < 420; start += 120) {
    fill(day, start, start + 119, 0, 0, 0);
    for (int m = start + 1; m < start + 60; m += 3) fill(day, m, m, 0, 8, 0);
  }
  fill(day, 480, 509, kWalk, 60, 105);
  fill(day, 720, 749, kRun, 120, 165);
  fill(day, 1080, 1109, kWalk, 60, 100);
  return day;
}

void SignedInWorld::SetUp() {
  BandLogicWorld::SetUp();
  KVAppCommonInfo::resetForTesting();
  KVAppleHealth::resetShared();
  health_ = std::make_shared<platform::health::InMemoryHealthStore>();
  platform::health::HealthStore::install(health_);
  bandData_ = devcloud::BandDataService::install(cloud);
  BandLogic::setRawDataHandler(nullptr);  // the standard pipeline
  KVAppleHealth::shared()->requestSharing();

  // The band was last synchronised a week ago and holds every minute since.
  const base::Date now = BandLogicWorld::now();
  const base::Date today = base::Calendar::startOfDay(now);
  // Six days back, so that today is the seventh.
  firstDay_ = base::Calendar::dateByAddingDays(today, 1 - kDays);
  base::Bytes minutes;
  const base::Bytes day = weekDay();
  for (int i = 0; i < kDays; ++i) minutes.insert(minutes.end(), day.begin(), day.end());
  // Cuts off the part of today still to come. Dividing before multiplying by 3 keeps whole
  // records: at 10:00, with 24-hour days, 6 * 1440 + 600 = 9240 minutes, or 27720 bytes.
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

// The base world goes first, while the health store and data service it may still use are
// installed.
void SignedInWorld::TearDown() {
  BandLogicWorld::TearDown();
  KVAppleHealth::resetShared();
  platform::health::HealthStore::install(nullptr);
  KVAppCommonInfo::resetForTesting();
  bandData_.reset();
  health_.reset();
}

std::vector<KVBandDataModel> SignedInWorld::storedDays() const {
  auto days = KVBandDataModel::allModels();
  EXPECT_TRUE(days.ok());
  return days.ok() ? days.value() : std::vector<KVBandDataModel>{};
}

}  // namespace tarlin::test
