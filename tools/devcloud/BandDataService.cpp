/*
 * Stores device bindings and daily band data per account in memory and serves them over HTTP. Each
 * route first checks the app token, then hands the account it belongs to and the request to a
 * handler in BandRoutes, which validates the parameters before it touches the store. Uploads fill
 * the days that downloads and the step ranking read. The maps are guarded by mutex_: handlers
 * either lock it themselves or go through the service's accessors, which lock it for them.
 */
#include "devcloud/BandDataService.h"

#include <cctype>
#include <cstdlib>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"

namespace devcloud {

namespace {

constexpr const char* kBindPath = "/v1/device/bind.json";
constexpr const char* kUnbindPath = "/v1/device/unbind.json";
constexpr const char* kBandPath = "/v1/data/band.json";
constexpr const char* kRankPath = "/v1/data/rank.json";
constexpr int kInvalidRequest = 2;
constexpr int kBoundElsewhere = 3;
// Three bytes for each of the 1440 minutes of a day.
constexpr size_t kDayBytes = 4320;

Reply invalid(const std::string& message) { return envelopeReply(kInvalidRequest, message, nullptr); }

// A whole number sent as decimal text.
std::optional<int64_t> integerParam(const Request& request, const char* key) {
  std::optional<std::string> text = request.param(key);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  long long value = std::strtoll(text->c_str(), &end, 10);
  // The whole text must have been read, so "12x" is refused rather than taken as 12.
  if (end == nullptr || *end != '\0') return std::nullopt;
  return value;
}

// Like integerParam, but fractions and exponents are accepted too.
std::optional<double> numberParam(const Request& request, const char* key) {
  std::optional<std::string> text = request.param(key);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text->c_str(), &end);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return value;
}

// "yyyy-MM-dd" with digits where digits belong; such texts order as dates.
bool isDayText(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // Only the shape is tested, not the calendar. The fixed width and the leading zeros are what let
  // download and rank compare dates as plain strings.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// A day with nothing uploaded: each minute is the three bytes 126, 0, 0. Uploads overwrite parts
// of it, and the minutes they leave out keep this pattern.
std::string emptyDay() {
  std::string day(kDayBytes, '\0');
  for (size_t m = 0; m < kDayBytes; m += 3) day[m] = static_cast<char>(126);
  return day;
}

// A run of minutes: start is the minute of the day, and bytes holds three bytes for each minute
// from there on.
struct Section {
  int64_t start;
  std::string bytes;
};

// One entry of data_json after validation; sections stays empty if the entry has only a summary.
struct Upload {
  std::string date;
  std::string summary;
  std::vector<Section> sections;
};

// The entries of data_json, or why they are refused.
std::variant<std::vector<Upload>, std::string> readUploads(const std::string& text) {
  nlohmann::json list = base::parseJson(text);
  if (!list.is_array()) return std::string("data_json is not a list");
  std::vector<Upload> uploads;
  for (const auto& entry : list) {
    if (!entry.is_object()) return std::string("an entry is not an object");
    auto date = entry.find("date");
    auto summary = entry.find("summary");
    if (date == entry.end() || !date->is_string() || !isDayText(date->get<std::string>())) {
      return std::string("an entry has no date");
    }
    if (summary == entry.end() || !summary->is_string()) return std::string("an entry has no summary text");
    Upload upload{date->get<std::string>(), summary->get<std::string>(), {}};
    auto data = entry.find("data");
    if (data != entry.end()) {
      if (!data->is_array()) return std::string("data of " + upload.date + " is not a list");
      for (const auto& section : *data) {
        if (!section.is_object() || !section.contains("start") || !section.contains("stop") ||
            !section.contains("value") || !section["start"].is_number_integer() ||
            !section["stop"].is_number_integer() || !section["value"].is_string()) {
          return std::string("a section of " + upload.date + " is malformed");
        }
        int64_t start = section["start"].get<int64_t>();
        int64_t stop = section["stop"].get<int64_t>();
        std::optional<base::Bytes> decoded = base::base64Decode(section["value"].get<std::string>());
        std::optional<std::string> bytes;
        if (decoded) bytes = base::stringFromBytes(*decoded);
        // Both ends are inclusive: start 0 and stop 9 are ten minutes and need 30 bytes. The
        // bounds come first so that the length cannot be negative when it is cast, and the test of
        // bytes comes before it is read. Together they keep a section inside the 4320 bytes of a
        // day.
        if (start < 0 || stop > 1439 || stop < start || !bytes ||
            bytes->size() != static_cast<size_t>(stop - start + 1) * 3) {
          return std::string("a section of " + upload.date + " does not fit its minutes");
        }
        upload.sections.push_back(Section{start, std::move(*bytes)});
      }
    }
    uploads.push_back(std::move(upload));
  }
  return uploads;
}

}  // namespace

// The route handlers. They share one signature so that install can register them through a single
// function pointer type.
struct BandRoutes {
  // Tells whether the account could bind the device: status 1 if it is free or already its own, -2
  // if another account holds it. Nothing is changed.
  static Reply bindQuery(BandDataService& service, const IdAccount& account, const Request& request) {
    std::string deviceId = request.paramOr("deviceid");
    if (deviceId.empty() || !integerParam(request, "device_type") || !integerParam(request, "device_source")) {
      return invalid("deviceid, device_type and device_source are required");
    }
    std::optional<BandDataService::Binding> held = service.binding(deviceId);
    int status = !held || held->userId == account.userId ? 1 : -2;
    return envelopeReply(1, "success", {{"status", status}});
  }

  // Binds a device to the account. mac, fw_version and code must be present but may be empty.
  // Binding one's own device again replaces the stored details.
  static Reply bind(BandDataService& service, const IdAccount& account, const Request& request) {
    std::string deviceId = request.paramOr("deviceid");
    std::optional<int64_t> type = integerParam(request, "device_type");
    std::optional<int64_t> source = integerParam(request, "device_source");
    std::optional<double> appTime = numberParam(request, "app_time");
    if (deviceId.empty() || !type || !source || !appTime || !request.param("mac") || !request.param("fw_version") ||
        !request.param("code")) {
      return invalid("deviceid, device_type, device_source, mac, fw_version, app_time and code are required");
    }
    std::lock_guard lock(service.mutex_);
    auto held = service.bindings_.find(deviceId);
    // Refused before the loop below runs, so a failed attempt does not cost the account its
    // present binding.
    if (held != service.bindings_.end() && held->second.userId != account.userId) {
      return envelopeReply(kBoundElsewhere, "the device is bound to another account", nullptr);
    }
    // An account keeps one device per device_type: binding a second of the same type drops the
    // first, while other types stay. erase returns the next iterator, so the loop advances only
    // when it keeps an entry.
    for (auto it = service.bindings_.begin(); it != service.bindings_.end();) {
      bool earlier = it->second.userId == account.userId && it->second.deviceType == *type && it->first != deviceId;
      it = earlier ? service.bindings_.erase(it) : std::next(it);
    }
    service.bindings_[deviceId] = BandDataService::Binding{
        account.userId,         *type, *source, request.paramOr("mac"), request.paramOr("fw_version"), *appTime,
        request.paramOr("code")};
    return envelopeReply(1, "success", nullptr);
  }

  static Reply unbind(BandDataService& service, const IdAccount& account, const Request& request) {
    std::string deviceId = request.paramOr("deviceid");
    if (deviceId.empty() || !integerParam(request, "device_type") || !integerParam(request, "device_source")) {
      return invalid("deviceid, device_type and device_source are required");
    }
    std::lock_guard lock(service.mutex_);
    auto held = service.bindings_.find(deviceId);
    // Unbinding a device that nobody holds succeeds, so a repeated request does no harm.
    if (held == service.bindings_.end()) return envelopeReply(1, "success", nullptr);
    if (held->second.userId != account.userId) {
      return envelopeReply(kBoundElsewhere, "the device is bound to another account", nullptr);
    }
    service.bindings_.erase(held);
    return envelopeReply(1, "success", nullptr);
  }

  static Reply download(BandDataService& service, const IdAccount& account, const Request& request) {
    std::string type = request.paramOr("query_type");
    std::string from = request.paramOr("from_date");
    std::string to = request.paramOr("to_date");
    if ((type != "summary" && type != "detail") || !isDayText(from) || !isDayText(to)) {
      return invalid("query_type, from_date and to_date are required");
    }
    base::json list = base::json::array();
    // days returns a copy made under the lock, so the list is built without holding it.
    for (const auto& [date, day] : service.days(account.userId)) {
      // Both ends count. A from_date after to_date gives an empty list, not an error.
      if (date < from || date > to) continue;
      // Days without the requested part are left out of the list instead of being sent empty.
      if (type == "summary" && !day.summary.empty()) {
        list.push_back({{"date_time", date}, {"summary", day.summary}});
      } else if (type == "detail" && day.minutes) {
        list.push_back({{"date_time", date}, {"data", base::base64Encode(*day.minutes)}});
      }
    }
    return envelopeReply(1, "success", list);
  }

  static Reply upload(BandDataService& service, const IdAccount& account, const Request& request) {
    std::optional<int64_t> lastSync = integerParam(request, "last_sync_data_time");
    if (!lastSync) return invalid("last_sync_data_time is required");
    // The whole list is read before the lock is taken and before anything is stored, so one bad
    // entry refuses the upload without leaving half of it behind.
    auto read = readUploads(request.paramOr("data_json"));
    if (auto* refusal = std::get_if<std::string>(&read)) return invalid(*refusal);
    std::lock_guard lock(service.mutex_);
    // Creates the account's entry even if the list is empty; from then on rank counts it among the
    // others, with 0 steps.
    auto& days = service.days_[account.userId];
    for (Upload& upload : std::get<std::vector<Upload>>(read)) {
      BandDataService::Day& day = days[upload.date];
      day.summary = upload.summary;
      for (const Section& section : upload.sections) {
        // Created only once there are minutes to store, so a day with just a summary does not
        // appear in a detail download.
        if (!day.minutes) day.minutes = emptyDay();
        // Minute 60 starts at byte 180. The replaced stretch is as long as the new one, so the day
        // keeps its size, and minutes from earlier uploads outside the section survive.
        day.minutes->replace(static_cast<size_t>(section.start) * 3, section.bytes.size(), section.bytes);
      }
    }
    service.lastSync_[account.userId] = *lastSync;
    return envelopeReply(1, "success", nullptr);
  }

  // Gives the share of other accounts whose steps in the period stay below record, from 0 to 1.
  // With others at 3000, 5000 and 8000 and a record of 5000, only the first is beaten, as a tie
  // does not count: 1 of 3, about 0.33.
  static Reply rank(BandDataService& service, const IdAccount& account, const Request& request) {
    std::string timeType = request.paramOr("rank_time_type");
    std::optional<int64_t> record = integerParam(request, "record");
    std::string from = request.paramOr("from_date");
    std::string to = request.paramOr("to_date");
    if (request.paramOr("record_type") != "step" || (timeType != "day" && timeType != "week") || !record ||
        !isDayText(from) || !isDayText(to)) {
      return invalid("record_type, rank_time_type, record, from_date and to_date are required");
    }
    std::lock_guard lock(service.mutex_);
    int others = 0;
    int beaten = 0;
    for (const auto& [userId, days] : service.days_) {
      if (userId == account.userId) continue;
      int64_t steps = 0;
      for (const auto& [date, day] : days) {
        if (date >= from && date <= to) steps += BandDataService::stepsOfSummary(day.summary);
      }
      ++others;
      if (steps < *record) ++beaten;
    }
    // With no other account the share is 0, which also avoids a division by zero.
    double share = others == 0 ? 0.0 : static_cast<double>(beaten) / others;
    return envelopeReply(1, "success", {{"beat_percentage", share}});
  }
};

std::shared_ptr<BandDataService> BandDataService::install(DevCloud& cloud) {
  auto service = std::make_shared<BandDataService>();
  using Route = Reply (*)(BandDataService&, const IdAccount&, const Request&);
  auto add = [&cloud, service](const char* method, const char* path, Route route) {
    // The app token is checked here for every route, so handlers can rely on a valid account. The
    // lambda keeps the service alive, but the cloud must outlive its routes.
    cloud.addRoute(method, path, [&cloud, service, route](const Request& request) {
      AppTokenCheck check = cloud.checkAppToken(request);
      if (!check.ok()) return check.refusal;
      return route(*service, *check.account, request);
    });
  };
  add("GET", kBindPath, &BandRoutes::bindQuery);
  add("POST", kBindPath, &BandRoutes::bind);
  add("DELETE", kUnbindPath, &BandRoutes::unbind);
  add("GET", kBandPath, &BandRoutes::download);
  add("POST", kBandPath, &BandRoutes::upload);
  add("GET", kRankPath, &BandRoutes::rank);
  return service;
}

std::optional<BandDataService::Binding> BandDataService::binding(const std::string& deviceId) const {
  std::lock_guard lock(mutex_);
  auto it = bindings_.find(deviceId);
  if (it == bindings_.end()) return std::nullopt;
  return it->second;
}

std::map<std::string, BandDataService::Binding> BandDataService::bindingsOf(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  std::map<std::string, Binding> found;
  for (const auto& [deviceId, binding] : bindings_) {
    if (binding.userId == userId) found.emplace(deviceId, binding);
  }
  return found;
}

// Stores the binding as given, without the checks in bind: it can take a device from another
// account or give an account two of one type.
void BandDataService::setBinding(const std::string& deviceId, const Binding& binding) {
  std::lock_guard lock(mutex_);
  bindings_[deviceId] = binding;
}

std::map<std::string, BandDataService::Day> BandDataService::days(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = days_.find(userId);
  return it == days_.end() ? std::map<std::string, Day>{} : it->second;
}

// Replaces the whole day, unlike an upload, which merges minutes. Minutes given here should be a
// full 4320 bytes, because upload later writes into them by offset.
void BandDataService::setDay(const std::string& userId, const std::string& date, const Day& day) {
  std::lock_guard lock(mutex_);
  days_[userId][date] = day;
}

// Empty until the account's first accepted upload; each later one overwrites the value, even with
// an earlier time.
std::optional<int64_t> BandDataService::lastSyncDataTime(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = lastSync_.find(userId);
  if (it == lastSync_.end()) return std::nullopt;
  return it->second;
}

// Reads the step total from a summary such as {"stp":{"ttl":5000}}, which gives 5000. A missing or
// differently typed part counts as 0 steps. It takes no lock, so rank can call it while holding
// mutex_.
int64_t BandDataService::stepsOfSummary(const std::string& summary) {
  nlohmann::json d = base::parseJson(summary);
  if (!d.is_object() || !d.contains("stp") || !d["stp"].is_object()) return 0;
  const nlohmann::json& steps = d["stp"];
  auto total = steps.find("ttl");
  return total != steps.end() && total->is_number() ? total->get<int64_t>() : 0;
}

}  // namespace devcloud
