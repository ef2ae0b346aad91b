/*
 * Turns one JSON record of a replay into a typed item and the item into a platform fix. Reading is
 * lenient and puts 0 for what it cannot use, so isWellFormed is the way to tell a real 0 from a
 * missing value.
 */
#include "sport/KVSportLocationSimulationItem.h"

#include <nlohmann/json.hpp>

namespace {

// These two lists must name the same keys as initWithDict, or the check and the reading drift
// apart.
constexpr const char* kNumberKeys[] = {"latitude", "longitude", "altitude", "timestamp", "accuracy", "speed", "course"};
constexpr const char* kStepKeys[] = {"sensorStep", "deviceStep"};

double number(const nlohmann::json& dict, const char* key) {
  auto it = dict.find(key);
  return it != dict.end() && it->is_number() ? it->get<double>() : 0;
}

// Stricter than number(): a step written as 12.0 is a floating-point value in JSON and reads 0,
// while an altitude written as 12 reads 12.
int64_t whole(const nlohmann::json& dict, const char* key) {
  auto it = dict.find(key);
  return it != dict.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

}  // namespace

KVSportLocationSimulationItem KVSportLocationSimulationItem::initWithDict(const nlohmann::json& dict) {
  KVSportLocationSimulationItem item;
  if (!dict.is_object()) return item;
  item.latitude = number(dict, "latitude");
  item.longitude = number(dict, "longitude");
  item.altitude = number(dict, "altitude");
  item.timestamp = number(dict, "timestamp");
  item.accuracy = number(dict, "accuracy");
  item.sensorStep = whole(dict, "sensorStep");
  item.deviceStep = whole(dict, "deviceStep");
  item.speed = static_cast<float>(number(dict, "speed"));
  item.course = static_cast<float>(number(dict, "course"));
  return item;
}

bool KVSportLocationSimulationItem::isWellFormed(const nlohmann::json& dict) {
  if (!dict.is_object()) return false;
  for (const char* key : kNumberKeys) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_number()) return false;
  }
  for (const char* key : kStepKeys) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_number_integer()) return false;
  }
  return true;
}

// The step counts have no place in a fix; a caller that needs them takes them from the item.
platform::location::Location KVSportLocationSimulationItem::location() const {
  platform::location::Location fix;
  fix.coordinate = {latitude, longitude};
  fix.altitude = altitude;
  fix.horizontalAccuracy = accuracy;
  fix.verticalAccuracy = 0;
  fix.course = course;
  fix.speed = speed;
  fix.timestamp = base::Date{timestamp};
  return fix;
}
