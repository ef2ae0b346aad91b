/*
 * Checks that the installed energy source answers today's steps and phone-run metres from the
 * shared stores, and that passing 1 km puts the run mission among today's local events once. Runs
 * go into the track store and the source is then asked again, so the expectations compare with an
 * answer taken earlier.
 */
#include "app/EnergyActivity.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "energy/TLEnergyActivitySource.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportTrackStore.h"
#include "support/world/SignedInWorld.h"

namespace {

class EnergyActivityTest : public tarlin::test::SignedInWorld {
 protected:
  static void storeRun(double startsAt, int32_t metres, const char* source) {
    KVSportRunSummaryItem run;
    // The id is the start time cut to whole seconds, so runs in one test need starts at least a
    // second apart to get ids of their own.
    run.trackId = static_cast<int64_t>(startsAt);
    run.source = source;
    run.dis = metres;
    KVSportTrackStore().insertSummaryItem(&run);
    platform::runUntilIdle();  // the store saves on the main queue
  }
};

// The composition root's source: the band data's steps of today and the
// phone's runs since local midnight, which record the run mission past 1 km.
TEST_F(EnergyActivityTest, TodaysStepsAndPhoneRunsReachTheEnergyBar) {
  auto source = TLEnergyActivitySource::installed();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->stepsToday(), KVBandDataManager::shared()->stepsToday());

  const double midnight = base::Calendar::startOfDay(platform::Clock::current().now()).timeIntervalSince1970();
  const int64_t recorded = source->rundistenceToday();
  storeRun(midnight + 60, 600, KVSportPhoneRunSource);
  storeRun(midnight - 60, 5000, KVSportPhoneRunSource);   // yesterday
  storeRun(midnight + 120, 2000, KVSportWatchRunSource);  // not the phone's
  auto missions = [] {
    std::vector<std::string> ids;
    for (const TLEnergyEvent& event : TLEnergyEventManager::localEventsToday()) ids.push_back(event.eventId);
    return ids;
  };
  const auto before = missions();
  // Only the 600 m run counts: the 5000 m run began before midnight and the 2000 m run carries the
  // watch's source.
  EXPECT_EQ(source->rundistenceToday(), recorded + 600);
  storeRun(midnight + 180, 500, KVSportPhoneRunSource);
  EXPECT_EQ(source->rundistenceToday(), recorded + 1100);
  auto after = missions();
  EXPECT_EQ(std::count(after.begin(), after.end(), "1000002"), 1);
  // If the mission was there before, the list keeps its length; otherwise it grows by exactly one.
  EXPECT_EQ(after.size(), before.size() + (std::count(before.begin(), before.end(), "1000002") ? 0 : 1));
}

}  // namespace
