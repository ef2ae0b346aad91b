#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Json.h"

namespace devcloud {

class DevCloud;

// The run host's statistics, personal bests and run configuration, with the
// envelope; every route needs a live app token in "apptoken" (else code 0
// with the ID error object) and the parameter "source":
//
//   GET  /v1/sport/run/stat.json           type ("all", "month", "day"), date
//        (periods joined by ","; required but for "all") -> data [ {"date",
//        "run_time", "calorie", "dis", "count"} ] of the stored periods asked
//        for, in the order asked ("all": the one all-time row when stored)
//   GET  /v1/sport/run/personal_best.json  uid (required) -> data [ the
//        account's personal-best objects ]
//   GET  /v1/sport/config.json             type ("run", "bike", "walk") ->
//        data {"config": the stored text} ({} when none)
//   POST /v1/sport/config.json             type, config (required) -> data null
//
// A missing or wrong parameter answers code 2. State is per account and
// source, in memory. Thread-safe.
class RunService {
 public:
  static constexpr int kInvalidRequest = 2;

  static std::shared_ptr<RunService> install(DevCloud& cloud);

  // A statistic row ("" is the all-time period); `row` holds "run_time",
  // "calorie", "dis" and "count".
  void setStat(const std::string& userId, const std::string& source, const std::string& type,
               const std::string& date, const base::json& row);
  void setPersonalBests(const std::string& userId, const base::json& bests);
  std::string config(const std::string& userId, const std::string& source, const std::string& type) const;

 private:
  mutable std::mutex mutex_;  // guards the maps
  // user id -> "source|type|date" -> the row object as compact JSON
  std::map<std::string, std::map<std::string, std::string>> stats_;
  std::map<std::string, std::string> bests_;                          // user id -> JSON array text
  std::map<std::string, std::map<std::string, std::string>> configs_;  // user id -> "source|type" -> text
};

}  // namespace devcloud
