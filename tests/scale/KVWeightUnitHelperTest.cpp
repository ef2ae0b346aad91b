/*
 * Converts 60 kg into each weight unit and checks the number together with the unit's name, both
 * of which depend on the unit set in the test world.
 */
#include "scale/KVWeightUnitHelper.h"

#include <gtest/gtest.h>

#include "ScaleTestWorld.h"

namespace {

using tarlin::test::ScaleTestWorld;

TEST(KVWeightUnitHelperTest, KilogramsInTheUsersUnitAndItsName) {
  ScaleTestWorld world;
  struct Case {
    int64_t unit;
    double weight;
    const char* name;
  };
  // 60 kg is 60 x 2.2046226 = 132.277356 pounds, and 60 x 2 = 120 jin.
  const Case cases[] = {
      {0, 60, "Localizable:profile_detail_kg"},
      {1, 132.277356, "Localizable:profile_detail_pound"},
      {2, 120, "Localizable:profile_detail_jin"},
      {5, 132.277356, "Localizable:profile_detail_pound"},  // unknown units show pounds
      {-1, 132.277356, "Localizable:profile_detail_pound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    // Set before either call, since both read the current unit.
    world.weightUnit = KVWeightUnit(c.unit);
    EXPECT_DOUBLE_EQ(KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(60), c.weight);
    EXPECT_EQ(KVWeightUnitHelper::getWeightUnitString(), c.name);
  }
}

}  // namespace
