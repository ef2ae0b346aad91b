/*
 * Checks the conversion of heights, weights and distances between units, one table row per unit
 * code, including codes without a unit.
 */
#include "cloud/user/KVUserUnitManager.h"

#include <gtest/gtest.h>

namespace {

TEST(KVUserUnitManagerTest, ConvertsEachUnitIntoTheOtherOfItsKind) {
  const auto height = [](double v, int64_t u) {
    return KVUserUnitManager::convertHeightWithValueByHeightUnit(v, KVHeightUnit(u));
  };
  const auto weight = [](double v, int64_t u) {
    return KVUserUnitManager::convertWeightWithValueByWeightUnit(v, KVWeightUnit(u));
  };
  const auto distance = [](double v, int64_t u) {
    return KVUserUnitManager::convertDistanceUnitWithValueByDistanceUnit(v, KVDistanceUnit(u));
  };
  // The lambdas capture nothing, so they fit a plain function pointer and one table can hold all
  // three kinds.
  struct Case {
    double (*convert)(double, int64_t);
    double value;
    int64_t unit;
    double expected;
  };
  // Jin go by way of kilograms: 120 jin are 60 kg, hence the same 132.277356 pounds as in the row
  // for 60 kg. Codes 3 and -1 name no unit and return the value as it came.
  for (const Case& c : {
           Case{height, 170, 0, 66.929136},
           Case{height, 67, 1, 170.18},
           Case{weight, 60, 0, 132.277356},
           Case{weight, 132, 1, 59.8741968},
           Case{weight, 120, 2, 132.277356},
           Case{distance, 10, 0, 6.213712},
           Case{distance, 10, 1, 16.09344},
           Case{weight, 55, 3, 55},
           Case{height, 55, -1, 55},
       }) {
    EXPECT_NEAR(c.convert(c.value, c.unit), c.expected, 1e-9) << c.value << " in unit " << c.unit;
  }
}

}  // namespace
