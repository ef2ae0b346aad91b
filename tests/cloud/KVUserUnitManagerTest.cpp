#include "cloud/user/KVUserUnitManager.h"

#include <gtest/gtest.h>

namespace {

TEST(KVUserUnitManagerTest, ConvertsEachUnitIntoTheOtherOfItsKind) {
  struct Case {
    double (*convert)(double, int64_t);
    double value;
    int64_t unit;
    double expected;
  };
  for (const Case& c : {
           Case{KVUserUnitManager::convertHeightWithValueByHeightUnit, 170, 0, 66.929136},
           Case{KVUserUnitManager::convertHeightWithValueByHeightUnit, 67, 1, 170.18},
           Case{KVUserUnitManager::convertWeightWithValueByWeightUnit, 60, 0, 132.277356},
           Case{KVUserUnitManager::convertWeightWithValueByWeightUnit, 132, 1, 59.8741968},
           Case{KVUserUnitManager::convertWeightWithValueByWeightUnit, 120, 2, 132.277356},
           Case{KVUserUnitManager::convertDistanceUnitWithValueByDistanceUnit, 10, 0, 6.213712},
           Case{KVUserUnitManager::convertDistanceUnitWithValueByDistanceUnit, 10, 1, 16.09344},
           Case{KVUserUnitManager::convertWeightWithValueByWeightUnit, 55, 3, 55},
           Case{KVUserUnitManager::convertHeightWithValueByHeightUnit, 55, -1, 55},
       }) {
    EXPECT_NEAR(c.convert(c.value, c.unit), c.expected, 1e-9) << c.value << " in unit " << c.unit;
  }
}

}  // namespace
