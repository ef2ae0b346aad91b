#pragma once

#include <string>

// Kilogram weights in the user's chosen weight unit (`KVWeightUnit`: 0 kilogram,
// 1 pound, 2 jin), and that unit's name.
class KVWeightUnitHelper {
 public:
  // Kilograms unchanged, jin x 2, pounds (and any other unit) x 2.2046226.
  static double getVerifyScaleWeightWithKGWeight(double kgWeight);
  // The localised name of the user's unit from the table "Localizable".
  static std::string getWeightUnitString();
};
