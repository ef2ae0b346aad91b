#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

class KVSportPersonBest;

// One personal best as the run service sends it; the store keeps one per
// pb_type. What the kinds and texts mean is the service's business.
struct KVSportPersonalBestItem {
  int64_t trackId = 0;
  int64_t pb_type = 0;
  std::optional<std::string> pb_data;
  std::optional<std::string> pb_item;
  int64_t run_time = 0;
  int64_t dis = 0;
  double pace = 0;  // read as single precision

  // "trackid", "pb_type", "pb_data", "pb_item", "run_time", "dis", "pace";
  // a missing key or null reads 0 or none.
  static KVSportPersonalBestItem initWithDict(const base::json& dictionary);
  static KVSportPersonalBestItem initWithPersonBest(const KVSportPersonBest& personBest);
  // The server keys; a text that is none is left out.
  base::json dictionary() const;
  std::string description() const;
};
