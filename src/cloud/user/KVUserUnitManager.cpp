#include "cloud/user/KVUserUnitManager.h"

double KVUserUnitManager::convertHeightWithValueByHeightUnit(double value, int64_t heightUnit) {
  switch (heightUnit) {
    case 0:
      return value * 0.3937008;
    case 1:
      return value * 2.54;
    default:
      return value;
  }
}

double KVUserUnitManager::convertWeightWithValueByWeightUnit(double value, int64_t weightUnit) {
  switch (weightUnit) {
    case 0:
      return value * 2.2046226;
    case 1:
      return value * 0.4535924;
    case 2:
      return value * 0.5 * 2.2046226;
    default:
      return value;
  }
}

double KVUserUnitManager::convertDistanceUnitWithValueByDistanceUnit(double value, int64_t distanceUnit) {
  switch (distanceUnit) {
    case 0:
      return value * 0.6213712;
    case 1:
      return value * 1.609344;
    default:
      return value;
  }
}
