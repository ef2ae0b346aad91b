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
    // Today (up to 08:00) has only the night behind it.
    const bool today = i == kDays - 1;
    EXPECT_EQ(day.summaryOfBand->stepTotalCount, today ? 0 : kStepsOfADay);
    EXPECT_GT(day.summaryOfBand->sleepDeepCount + day.summaryOfBand->sleepLightCount, 0);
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
