/*
 * Converts by one multiplication with fixed, rounded factors, chosen by the unit the value is
 * already in. Nothing is rounded afterwards, so converting there and back comes close to the start
 * but not exactly to it.
 */
#include "cloud/user/KVUserUnitManager.h"

double KVUserUnitManager::convertHeightWithValueByHeightUnit(double value, KVHeightUnit heightUnit) {
  switch (heightUnit) {
    case KVHeightUnit::centimetre:
      return value * 0.3937008;
    case KVHeightUnit::inch:
      return value * 2.54;
    default:
      return value;
  }
}

double KVUserUnitManager::convertWeightWithValueByWeightUnit(double value, KVWeightUnit weightUnit) {
  switch (weightUnit) {
    case KVWeightUnit::kilogram:
      return value * 2.2046226;
    case KVWeightUnit::pound:
      return value * 0.4535924;
    case KVWeightUnit::jin:
      // A jin is half a kilogram: 10 jin are 5 kg, about 11.02 pounds.
      return value * 0.5 * 2.2046226;
    default:
      return value;
  }
}

double KVUserUnitManager::convertDistanceUnitWithValueByDistanceUnit(double value, KVDistanceUnit distanceUnit) {
  switch (distanceUnit) {
    case KVDistanceUnit::kilometre:
      return value * 0.6213712;
    case KVDistanceUnit::mile:
      return value * 1.609344;
    default:
      return value;
  }
}
