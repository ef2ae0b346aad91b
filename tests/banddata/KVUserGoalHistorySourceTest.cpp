/*
 * Checks that day goals are read from and written to the persisted goal history once
 * KVUserGoalHistorySource has been registered as the current KVDayGoalSource. One test writes a
 * step goal through the source and reads it back through KVUserGoalHandler, the other forces the
 * default calorie goal to be computed by a read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "BandDataHome.h"
#include "banddata/KVDayGoalSource.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "foundation/KVUserInfo.h"

namespace {

class KVUserGoalHistorySourceTest : public tarlin::test::BandDataHome {
 protected:
  void SetUp() override {
    BandDataHome::SetUp();
    // Without this registration the cast that opens the first test would not find a
    // KVUserGoalHistorySource behind current().
    KVUserGoalHistorySource::registerAtStartUp();
  }
};

// What the analysis reads and what a downloaded summary writes go through
// the persisted goal history once the start-up wiring ran.
TEST_F(KVUserGoalHistorySourceTest, StepGoalsGoToTheGoalHistoryFromTheirDayOn) {
  auto source = KVDayGoalSource::current();
  ASSERT_TRUE(std::dynamic_pointer_cast<KVUserGoalHistorySource>(source));
  const int64_t before = source->stepGoalOnDate(day("2026-03-01"));
  EXPECT_EQ(before, 8000) << "the default for the profile's age of 24";

  source->updateStepGoalOnDate(10000, at("2026-03-02", 15, 30));
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day("2026-03-05")), 10000);
  EXPECT_EQ(source->stepGoalOnDate(day("2026-03-02")), 10000);
  EXPECT_EQ(source->stepGoalOnDate(day("2026-03-01")), before) << "earlier days keep their goal";
}

TEST_F(KVUserGoalHistorySourceTest, TheDefaultCalorieGoalIsComputedBeforeItIsRead) {
  auto profile = KVUserInfo::defaultUserInfo();
  // With the stored value at 0, a positive one after the read can only have been computed in
  // between.
  profile->updateDefaultDailyCaloriesGoal(0);  // stale: never computed
  int64_t goal = KVDayGoalSource::current()->consumptionGoalOnDate(day("2026-03-01"));
  EXPECT_GT(profile->getDefaultDailyCaloriesGoal(), 0) << "the band data's computation ran";
  EXPECT_EQ(goal, std::clamp<int64_t>(profile->getDefaultDailyCaloriesGoal(), KVUserGoalHandler::kMinDefaultCalories,
                                      KVUserGoalHandler::kMaxDefaultCalories));
}

}  // namespace
