// The development world the screens open on: checks that what it promises is
// there, in the stores the screens read.

#include <gtest/gtest.h>

#include <set>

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

  std::vector<KVBandDataModel> days = storedDays();
  ASSERT_EQ(days.size(), static_cast<size_t>(kDays));
  std::set<int64_t> stepsOfWholeDays;
  for (int i = 0; i < kDays; ++i) {
    const KVBandDataModel& day = days[i];
    SCOPED_TRACE(day.dateText());
    EXPECT_EQ(day.date, base::Calendar::dateByAddingDays(firstDay(), i));
    ASSERT_TRUE(day.summaryOfBand);
    // Today (up to 08:00) has only the night behind it.
    const bool today = i == kDays - 1;
    if (today) {
      EXPECT_EQ(day.summaryOfBand->stepTotalCount, 0);
    } else {
      EXPECT_GT(day.summaryOfBand->stepTotalCount, 0);
      stepsOfWholeDays.insert(day.summaryOfBand->stepTotalCount);
    }
    EXPECT_GT(day.summaryOfBand->sleepDeepCount + day.summaryOfBand->sleepLightCount, 0);
    EXPECT_EQ(day.state, 2) << "uploaded";
  }
  EXPECT_GE(stepsOfWholeDays.size(), 5u) << "the days vary";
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
