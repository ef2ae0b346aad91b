#pragma once

#include <cstdint>

#include "foundation/KVUnitTypes.h"

// Unit conversions; the unit argument names the unit of the given value and
// the result is in the other unit of its kind. Unknown unit codes answer the
// value unchanged.
class KVUserUnitManager {
 public:
  // 0 cm -> inches (x 0.3937008); 1 inch -> centimetres (x 2.54).
  static double convertHeightWithValueByHeightUnit(double value, KVHeightUnit heightUnit);
  // 0 kg -> pounds (x 2.2046226); 1 pound -> kilograms (x 0.4535924);
  // 2 jin -> pounds (x 0.5 x 2.2046226).
  static double convertWeightWithValueByWeightUnit(double value, KVWeightUnit weightUnit);
  // 0 km -> miles (x 0.6213712); 1 mile -> kilometres (x 1.609344).
  static double convertDistanceUnitWithValueByDistanceUnit(double value, KVDistanceUnit distanceUnit);
};
