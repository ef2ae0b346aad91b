/*
 * Answers requests for today's steps and running distance with the two numbers given at
 * construction, unchanged, so results depend on no live activity data.
 */
#pragma once

#include <cstdint>

#include "energy/TLEnergyActivitySource.h"

namespace energytest {

// Today's activity, fixed for a test.
class FixedActivity final : public TLEnergyActivitySource {
 public:
  FixedActivity(int64_t steps, int64_t metres) : steps_(steps), metres_(metres) {}
  int64_t stepsToday() override { return steps_; }
  int64_t rundistenceToday() override { return metres_; }

 private:
  int64_t steps_, metres_;
};

}  // namespace energytest
