#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

// Kinds of run statistic.
enum KVSportStatType : int64_t {
  KVSportStatTypeAll = 0,
  KVSportStatTypeMonth = 1,
  KVSportStatTypeDay = 2,
};

// The run totals of one period and source.
struct KVSportStatItem {
  int64_t type = KVSportStatTypeAll;  // not read from JSON: the request's
  std::optional<std::string> source;  // written, not read
  std::optional<std::string> date;    // as the service gives it ("yyyyMM" for a month)
  int64_t run_time = 0;
  int64_t calorie = 0;
  int64_t dis = 0;
  int64_t count = 0;

  // "date", "run_time", "calorie", "dis", "count"; null or missing reads 0 / none.
  static KVSportStatItem initWithDict(const base::json& dictionary);
  base::json dictionary() const;
  std::string description() const;
};
