// The shared scheduler over the real band controller, the account client,
// the profile and the band store.

#include "band/schedule/KVMainLogic.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "banddata/bandconfig/KVBandInfo.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "support/BandLogicWorld.h"

namespace tarlin::test {
namespace {

class KVMainLogicWiringTest : public BandLogicWorld {
 protected:
  long synchronisations() const { return std::count(stateList_.begin(), stateList_.end(), kBandStateSyncStarted); }
};

TEST_F(KVMainLogicWiringTest, ATickSynchronisesTheBoundBandAndTheNextTicksWaitFiveMinutes) {
  KVUserInfo::defaultUserInfo()->updateUserBrithday("1990-05");
  KVBandInfo::defaultBandInfo()->updateGoal(9000);
  setLastSyncDate(now().dateByAddingTimeInterval(-600));
  auto scheduler = KVMainLogic::shareInstance();
  platform::runFor(KVMainLogic::kStartDelay);
  ASSERT_EQ(scheduler->runTimerInterval(), KVMainLogic::kRunInterval);

  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded, 70));
  EXPECT_EQ(synchronisations(), 1);
  ASSERT_TRUE(scheduler->lastSyncDate());
  platform::runFor(240);  // four ticks inside the pause
  EXPECT_EQ(synchronisations(), 1);
  ASSERT_TRUE(runUntil([&] { return synchronisations() == 2; }, 70));
}

// Without a birthday the profile is incomplete: nothing is scheduled and
// even a forced request is turned away.
TEST_F(KVMainLogicWiringTest, AnIncompleteProfileSchedulesNothing) {
  auto scheduler = KVMainLogic::shareInstance();
  platform::runFor(KVMainLogic::kStartDelay);
  EXPECT_EQ(scheduler->runTimerInterval(), std::nullopt);
  scheduler->syncDataWithForce(true);
  platform::runFor(120);
  EXPECT_EQ(synchronisations(), 0);
}

}  // namespace
}  // namespace tarlin::test
