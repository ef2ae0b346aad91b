// The development world the screens open on: checks that what it promises is
// there, in the stores the screens read.

#include <gtest/gtest.h>


#include "banddata/MinuteSample.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "blesim/SimulatedBand.h"
#include "devcloud/BandDataService.h"
#include "devcloud/DevCloud.h"
#include "devworld/Development.h"
#include "foundation/KVUserInfo.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVScaleInfo.h"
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

}  // namespace
}  // namespace tarlin::test
