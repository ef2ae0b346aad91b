/*
 * Converts the steps and distance gained since a base reading into whole energy units. Steps get
 * dearer by tier, and distance counts at a flat rate up to a limit. Both measure from the base, so
 * what was converted earlier is not counted again.
 */
#include "energy/KVEnergyConvertion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kTierSteps = 10000;
constexpr int64_t kLastBaseSteps = 29999;
constexpr int64_t kStepsPerUnit = 125;
constexpr int kTiers = 3;
constexpr float kLastKilometre = 20;
constexpr float kUnitsPerKilometre = 2;

// Below one unit nothing; otherwise the nearest whole unit, halves away from
// zero. Distances that are not numbers give nothing either.
int64_t wholeUnits(double energy) { return std::isfinite(energy) && energy >= 1 ? std::llround(energy) : 0; }

}  // namespace

int64_t KVEnergyConvertion::convertEnergyWithCurrentStepsBaseSteps(int64_t currentSteps, int64_t baseSteps) {
  if (currentSteps <= baseSteps || baseSteps > kLastBaseSteps) return 0;
  double sum = 0;
  int64_t lower = baseSteps;
  for (int64_t tier = 0; tier < kTiers; ++tier) {
    // Skips tiers above the current count or wholly below the base. From 8000 to 25000 steps: 2000
    // / 125 = 16, 10000 / 250 = 40 and 5000 / 500 = 10, together 66.
    if (currentSteps / kTierSteps < tier || tier < baseSteps / kTierSteps) continue;
    const int64_t upper = std::min(kTierSteps * (tier + 1), currentSteps);
    const float steps = static_cast<float>(upper - lower);
    const float perUnit = static_cast<float>(kStepsPerUnit << tier);
    sum += steps / perUnit;
    lower = kTierSteps * (tier + 1);
  }
  // Rounded once over the sum, so fractions from several tiers add up first.
  return wholeUnits(sum);
}

int64_t KVEnergyConvertion::convertEnergyWithCurrentDistanceBaseDistance(double currentDistance, double baseDistance) {
  const float current = static_cast<float>(currentDistance) / 1000.0f;
  const float base = static_cast<float>(baseDistance) / 1000.0f;
  if (base >= kLastKilometre || current <= base) return 0;
  // Distance past 20 km earns nothing: from 19.5 to 22 km only 0.5 km counts, giving 1.
  const float energy = kUnitsPerKilometre * (std::min(current, kLastKilometre) - base);
  return wholeUnits(energy);
}

int64_t KVEnergyConvertion::convertEnergyWithCurrentStepsBaseStepsCurrentDistanceBaseDistance(int64_t currentSteps,
                                                                                              int64_t baseSteps,
                                                                                              double currentDistance,
                                                                                              double baseDistance) {
  // Each part is rounded on its own: 75 steps and 300 metres are 0.6 each and give 0, not 1.
  return convertEnergyWithCurrentStepsBaseSteps(currentSteps, baseSteps) +
         convertEnergyWithCurrentDistanceBaseDistance(currentDistance, baseDistance);
}
