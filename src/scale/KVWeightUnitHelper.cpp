#include "scale/KVWeightUnitHelper.h"

#include "scale/ScaleEnvironment.h"

namespace {
constexpr double kPoundsPerKilogram = 2.2046226;
}

double KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(double kgWeight) {
  switch (scale::environment().userWeightUnit()) {
    case 0: return kgWeight;
    case 2: return kgWeight * 2;
    default: return kgWeight * kPoundsPerKilogram;
  }
}

std::string KVWeightUnitHelper::getWeightUnitString() {
  switch (scale::environment().userWeightUnit()) {
    case 0: return scale::localized("profile_detail_kg", "Localizable");
    case 2: return scale::localized("profile_detail_jin", "Localizable");
    default: return scale::localized("profile_detail_pound", "Localizable");
  }
}
