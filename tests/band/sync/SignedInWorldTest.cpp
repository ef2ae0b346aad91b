// The signed-in world the screens open on: checks that what it promises is
// there, in the stores the screens read.

#include "support/SignedInWorld.h"

#include <gtest/gtest.h>

#include "banddata/MinuteSample.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "devcloud/BandDataService.h"
#include "foundation/KVUserInfo.h"
#include "platform/health/HealthStore.h"

namespace tarlin::test {
namespace {

class SignedInWorldTest : public SignedInWorld {};

TEST_F(SignedInWorldTest, TheUserTheBandAndAWeekOfAnalysedDaysAreThere) {
  const std::string user = login_.appToken.userId;
  EXPECT_EQ(KVUserInfo::defaultUserInfo()->getUserId(), user);
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->currentPeripheralMACID(), bandAddress());
  EXPECT_TRUE(logic_->isConnectedBand());

  std::vector<KVBandDataModel> days = storedDays();
  ASSERT_EQ(days.size(), static_cast<size_t>(kDays));
  auto cloudDays = bandData_->days(user);
  for (int i = 0; i < kDays; ++i) {
    const KVBandDataModel& day = days[i];
    SCOPED_TRACE(day.dateText());
    EXPECT_EQ(day.date, base::Calendar::dateByAddingDays(firstDay(), i));
    ASSERT_TRUE(day.summaryOfBand);
    const KVBandSummary& stored = *day.summaryOfBand;
    // What the analysis makes of the simulated day for this user (the band
    // data tests check its formulas): a flow that stored another day's
    // figures, or none, differs here. Today (up to 08:00) has only the night
    // and the basal energy of eight hours behind it.
    const bool today = i == kDays - 1;
    EXPECT_EQ(stored.stepTotalCount, today ? 0 : kStepsOfADay);
    EXPECT_EQ(stored.totalCalories, today ? 434 : 1738);
    // The night of alternating hours until 08:00: 230 deep and 250 light minutes.
    EXPECT_EQ(stored.sleepStart, 0);
    EXPECT_EQ(stored.sleepStop, 480);
    EXPECT_EQ(stored.sleepDeepCount, 230);
    EXPECT_EQ(stored.sleepLightCount, 250);
    ASSERT_EQ(cloudDays.count(day.dateText()), 1u);
    EXPECT_EQ(devcloud::BandDataService::stepsOfSummary(cloudDays.at(day.dateText()).summary),
              day.summaryOfBand->stepTotalCount);
  }
  EXPECT_FALSE(health_->savedSamples().empty());
  ASSERT_TRUE(KVBandInfo::defaultBandInfo()->lastSyncDate());
  EXPECT_GT(*KVBandInfo::defaultBandInfo()->lastSyncDate(), firstDay());
}

}  // namespace
}  // namespace tarlin::test
