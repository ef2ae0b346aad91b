#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace devcloud {

class DevCloud;

// The makers' cloud band endpoints, with the envelope. Every route needs a
// live app token in the "apptoken" header (else code 0 with the ID error
// object); a missing or malformed parameter answers code 2, a device bound to
// another account code 3. State is kept per account, in memory. Thread-safe.
//
//   GET    v1/device/bind.json   deviceid, device_type, device_source, code
//          -> data {"status": s}: 1 when the device is bound to nobody or to
//             this account, -2 when another account holds it.
//   POST   v1/device/bind.json   deviceid, device_type, device_source, mac,
//          fw_version, app_time, code (+ the phone fields, kept as sent)
//          -> registers the binding (an account holds one device of a type:
//             its earlier one of that type ends); data null.
//   DELETE v1/device/unbind.json deviceid, device_type, device_source
//          -> ends this account's binding; unbinding a free device succeeds.
//   GET    v1/data/band.json     query_type "summary" | "detail", from_date,
//          to_date ("yyyy-MM-dd", inclusive)
//          -> summary: [{"date_time", "summary" (the stored text)}] of the
//             days that have a summary; detail: [{"date_time", "data" (base64
//             of the day's 4,320 bytes)}] of the days that have minutes.
//   POST   v1/data/band.json     data_json (a list of {"date", "source",
//          "summary" (text), "data": [{"start", "stop", "value" (base64 of 3
//          bytes a minute), ...}]}), last_sync_data_time
//          -> all entries or none: each summary replaces the day's, each
//             section is written into the day's minutes (a new day starts
//             with every minute "no data", bytes 126 0 0); data null.
//   GET    v1/data/rank.json     record_type "step", rank_time_type "day" |
//          "week", record, from_date, to_date
//          -> data {"beat_percentage": the share of the other accounts whose
//             steps over the period are below record; 0 with none}.
class BandDataService {
 public:
  static std::shared_ptr<BandDataService> install(DevCloud& cloud);

  struct Binding {
    std::string userId;
    int64_t deviceType = 0;
    int64_t deviceSource = 0;
    std::string mac;
    std::string firmwareVersion;
    double appTime = 0;
    std::string code;
  };
  struct Day {
    std::string summary;                 // the server JSON text, "" when none
    std::optional<std::string> minutes;  // 4,320 bytes when any section arrived
  };

  // --- state, for tests and the demo
  std::optional<Binding> binding(const std::string& deviceId) const;
  void setBinding(const std::string& deviceId, const Binding& binding);
  // The account's bindings by device id.
  std::map<std::string, Binding> bindingsOf(const std::string& userId) const;
  std::map<std::string, Day> days(const std::string& userId) const;  // by "yyyy-MM-dd"
  void setDay(const std::string& userId, const std::string& date, const Day& day);
  std::optional<int64_t> lastSyncDataTime(const std::string& userId) const;

  // The step total of a stored summary ("stepTotalCount"), 0 without one.
  static int64_t stepsOfSummary(const std::string& summary);

 private:
  friend struct BandRoutes;
  mutable std::mutex mutex_;                                // guards everything below
  std::map<std::string, Binding> bindings_;                 // device id -> binding
  std::map<std::string, std::map<std::string, Day>> days_;  // user id -> date -> day
  std::map<std::string, int64_t> lastSync_;                 // user id -> last_sync_data_time
};

}  // namespace devcloud
