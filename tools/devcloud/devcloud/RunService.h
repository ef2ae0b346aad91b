#pragma once

#include <cstdint>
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
//        (periods "yyyyMM" or "yyyyMMdd" joined by ","; required but for
//        "all") -> data [ {"date", "run_time", "calorie", "dis", "count"} ]
//        one per period asked, in the order asked: a row set by setStat, else
//        the sums of the stored runs of that source whose trackId falls in
//        the period (local time; zeros when none)
//   GET  /v1/sport/run/personal_best.json  uid (required) -> data [ the
//        account's personal-best objects ]
//   GET  /v1/sport/config.json             type ("run", "bike", "walk") ->
//        data {"config": the stored text} ({} when none)
//   POST /v1/sport/config.json             type, config (required) -> data null
//
// Run records, keyed by account, "source" and "trackid" (required, positive
// but for the history):
//   GET    /v1/sport/run/summary.json  -> data {the stored summary} (code 3
//          when none)
//   POST   /v1/sport/run/summary.json  the summary's fields -> data null
//   GET    /v1/sport/run/detail.json   -> data {the stored detail} (code 3)
//   POST   /v1/sport/run/detail.json   the detail's texts -> data null
//   DELETE /v1/sport/run/summary.json  removes summary and detail -> data null
//   GET    /v1/sport/run/history.json  count (default 20), from and to
//          ("yyyy-MM", local time), trackid -> data {"next", "summary": [..]}
//          newest first: the runs of the months from..to, else the `count`
//          runs older than trackid (the newest without one); "next" is -1
//          when no older run is left, else by months the trackId of the
//          newest run older than the window, by trackId the oldest of the page
//
// A missing or wrong parameter answers code 2. State is per account and
// source, in memory. Thread-safe.
class RunService {
 public:
  static constexpr int kInvalidRequest = 2;

  static std::shared_ptr<RunService> install(DevCloud& cloud);

  // A statistic row ("" is the all-time period); `row` holds "run_time",
  // "calorie", "dis" and "count".
  void setStat(const std::string& userId, const std::string& source, const std::string& type, const std::string& date,
               const base::json& row);
  void setPersonalBests(const std::string& userId, const base::json& bests);
  std::string config(const std::string& userId, const std::string& source, const std::string& type) const;
  // A run as the run host stores it (a watch run, say); the record's
  // "trackid" and "source" key it.
  void putSummary(const std::string& userId, const base::json& summary);
  // The stored records; null when none.
  base::json summary(const std::string& userId, const std::string& source, int64_t trackId) const;
  base::json detail(const std::string& userId, const std::string& source, int64_t trackId) const;
  size_t summaryCount(const std::string& userId) const;

 private:
  mutable std::mutex mutex_;  // guards the maps
  // user id -> "source|type|date" -> the row object as compact JSON
  std::map<std::string, std::map<std::string, std::string>> stats_;
  std::map<std::string, std::string> bests_;                           // user id -> JSON array text
  std::map<std::string, std::map<std::string, std::string>> configs_;  // user id -> "source|type" -> text
  struct Run {
    base::json summary;  // null until posted
    base::json detail;   // null until posted
  };
  // user id -> source -> trackId -> the run
  std::map<std::string, std::map<std::string, std::map<int64_t, Run>>> runs_;

  static void installRecordRoutes(DevCloud& cloud, const std::shared_ptr<RunService>& service);
  // The sums of the stored runs of a source in a period ("" all, "yyyyMM",
  // "yyyyMMdd"); mutex_ held.
  base::json statFromRuns(const std::string& userId, const std::string& source, const std::string& date) const;
};

}  // namespace devcloud
