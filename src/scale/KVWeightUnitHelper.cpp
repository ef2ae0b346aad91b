/*
 * Converts kilogram weights to the user's unit and names that unit; both methods ask the
 * environment on each call, so a changed setting applies at once, and their switches must map
 * units alike to keep number and name together.
 */
#include "scale/KVWeightUnitHelper.h"

#include "scale/ScaleEnvironment.h"

namespace {
constexpr double kPoundsPerKilogram = 2.2046226;
}

double KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(double kgWeight) {
  switch (scale::environment().userWeightUnit()) {
    case KVWeightUnit::kilogram:
      return kgWeight;
    case KVWeightUnit::jin:
      return kgWeight * 2;
    default:
      return kgWeight * kPoundsPerKilogram;
  }
}

std::string KVWeightUnitHelper::getWeightUnitString() {
  switch (scale::environment().userWeightUnit()) {
    case KVWeightUnit::kilogram:
      return scale::localized("profile_detail_kg", "Localizable");
    case KVWeightUnit::jin:
      return scale::localized("profile_detail_jin", "Localizable");
    default:
      return scale::localized("profile_detail_pound", "Localizable");
  }
}
