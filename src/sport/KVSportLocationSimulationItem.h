#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "platform/location/Location.h"

// One recorded fix of a replay file, with the phone step count recorded with
// it.
struct KVSportLocationSimulationItem {
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;
  double accuracy = 0;
  double timestamp = 0;  // seconds since 1970
  int64_t sensorStep = 0;
  int64_t deviceStep = 0;
  float speed = 0;
  float course = 0;

  // Reads "latitude", "longitude", "altitude", "timestamp", "accuracy"
  // (numbers), "sensorStep", "deviceStep" (whole numbers), "speed", "course"
  // (numbers); a missing or mistyped key leaves its field 0.
  static KVSportLocationSimulationItem initWithDict(const nlohmann::json& dict);
  // True when every key above is present with a number (whole for the steps).
  static bool isWellFormed(const nlohmann::json& dict);

  // The coordinate, the altitude, the accuracy as horizontal accuracy, vertical
  // accuracy 0, the course, the speed and the timestamp.
  platform::location::Location location() const;
};
