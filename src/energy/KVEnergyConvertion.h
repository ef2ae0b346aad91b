#pragma once

#include <cstdint>

// Turns today's steps and GPS running distance above what was exchanged today
// into whole units of energy. Pure; any thread.
//
// Steps: three tiers of 10,000 steps worth one unit per 125, 250 and 500
// steps; nothing above 30,000 steps or from a base above 29,999. Running: two
// units per kilometre up to 20 km. Each part's quotients are taken in single
// precision, the step tiers summed in double precision; a part below one unit
// is 0, otherwise it is rounded to the nearest whole number, halves away from
// zero. The sum is not capped.
class KVEnergyConvertion {
 public:
  static int64_t convertEnergyWithCurrentStepsBaseSteps(int64_t currentSteps, int64_t baseSteps);
  // Distances in metres.
  static int64_t convertEnergyWithCurrentDistanceBaseDistance(double currentDistance, double baseDistance);
  static int64_t convertEnergyWithCurrentStepsBaseStepsCurrentDistanceBaseDistance(int64_t currentSteps,
                                                                                   int64_t baseSteps,
                                                                                   double currentDistance,
                                                                                   double baseDistance);
};
