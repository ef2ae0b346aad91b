#include "energy/KVEnergyConvertion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(KVEnergyConvertionTest, StepsTurnIntoEnergyByTheirTiers) {
  struct Case {
    int64_t current, base, energy;
  };
  const Case cases[] = {
      {30000, 0, 140},
      {40000, 0, 140},  // nothing above 30,000 steps
      {25000, 5000, 90},
      {25000, 15000, 30},  // 40 + 40 + 10; 20 + 10
      {10500, 9900, 3},    // 0.8 + 2.0 = 2.8
      {10100, 10000, 0},   // 0.4 is below one unit
      {187, 0, 1},
      {188, 0, 2},  // 1.496 and 1.504
      {124, 0, 0},
      {125, 0, 1},
      {10375, 10000, 2},  // 1.5: halves away from zero
      {10000, 0, 80},
      {20000, 10000, 40},
      {30000, 20000, 20},
      {40000, 30000, 0},
      {35000, 29999, 0},  // a base of 30,000 or more gives nothing
      {5000, 5000, 0},
      {4000, 5000, 0},  // not above the base
      // Single-precision quotients: 79.992f + 0.508f sums to 80.4999968, so
      // 80 where exact arithmetic would give 80.5 and 81.
      {10127, 1, 80},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KVEnergyConvertion::convertEnergyWithCurrentStepsBaseSteps(c.current, c.base), c.energy)
        << c.current << " from " << c.base;
  }
}

TEST(KVEnergyConvertionTest, RunningGivesTwoUnitsPerKilometreUpTo20) {
  struct Case {
    double current, base;
    int64_t energy;
  };
  const Case cases[] = {
      {3250, 0, 7},       // 6.5 rounds up
      {20500, 19800, 0},  // 0.4
      {25000, 20000, 0},
      {20000, 20000, 0},  // a base of 20 km gives nothing
      {30000, 0, 40},
      {20000, 0, 40},
      {20000, 10000, 20},
      {499, 0, 0},
      {500, 0, 1},
      {4000, 5000, 0},  // not above the base
      // 2 x (0.502f - 0.002f) is 0.99999994 in single precision: below one unit.
      {502, 2, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
      {5000, -std::numeric_limits<double>::infinity(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KVEnergyConvertion::convertEnergyWithCurrentDistanceBaseDistance(c.current, c.base), c.energy)
        << c.current << " from " << c.base;
  }
}

TEST(KVEnergyConvertionTest, TheSumRoundsEachPartOnItsOwnAndIsNotCapped) {
  // 80 for the steps, 10 for a 5 km run.
  EXPECT_EQ(KVEnergyConvertion::convertEnergyWithCurrentStepsBaseStepsCurrentDistanceBaseDistance(10000, 0, 5000, 0),
            90);
  // 0.8 + 0.8 would make a unit together; each part alone is below one.
  EXPECT_EQ(KVEnergyConvertion::convertEnergyWithCurrentStepsBaseStepsCurrentDistanceBaseDistance(100, 0, 400, 0), 0);
  EXPECT_EQ(KVEnergyConvertion::convertEnergyWithCurrentStepsBaseStepsCurrentDistanceBaseDistance(40000, 0, 30000, 0),
            180);
}

}  // namespace
