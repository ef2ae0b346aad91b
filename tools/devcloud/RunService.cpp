/*
 * Serves an account's run statistics, personal bests and sport settings, and sets up the record
 * routes on the same service object. Each handler checks the app token first, then its parameters,
 * and answers from maps keyed by the account's user id. Statistic rows and bests are kept as JSON
 * text and parsed again for each reply; a statistic without a stored row is added up from the
 * runs. One mutex guards the shared maps, so a handler either locks it or calls a method that
 * does, not both.
 */
#include "devcloud/RunService.h"

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"

namespace devcloud {

namespace {

constexpr const char* kStatPath = "/v1/sport/run/stat.json";
constexpr const char* kPersonalBestPath = "/v1/sport/run/personal_best.json";
constexpr const char* kConfigPath = "/v1/sport/config.json";

Reply invalid(const std::string& message) { return envelopeReply(RunService::kInvalidRequest, message, nullptr); }

// Splits at commas and drops empty parts: "202401,,202402," gives two dates, and an empty text or
// "," gives none, which the stat route refuses.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

// Checked before the type becomes part of a configs_ key, so only these three types can be stored
// by the POST route.
bool isConfigType(const std::string& type) { return type == "run" || type == "bike" || type == "walk"; }

}  // namespace

// The handlers share ownership of the service with the caller, who can go on filling it through
// the returned pointer.
std::shared_ptr<RunService> RunService::install(DevCloud& cloud) {
  auto service = std::make_shared<RunService>();
  cloud.addRoute("GET", kStatPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) return check.refusal;
    std::string source = request.paramOr("source");
    std::string type = request.paramOr("type");
    if (source.empty()) return invalid("source is missing");
    if (type != "all" && type != "month" && type != "day") return invalid("type is not all, month or day");
    // For "all" the single empty date matches a row stored without a date and switches off the
    // date filter in statFromRuns; a date sent along is ignored.
    std::vector<std::string> dates = type == "all" ? std::vector<std::string>{""} : split(request.paramOr("date"));
    if (dates.empty()) return invalid("date is missing");
    base::json data = base::json::array();
    // Stays locked through the loop, because statFromRuns reads runs_ without locking.
    std::lock_guard lock(service->mutex_);
    const auto& rows = service->stats_[check.account->userId];
    for (const std::string& date : dates) {
      // A row stored by setStat wins over the sum of the runs. The reply has one row per requested
      // date in the order asked, so a date given twice appears twice.
      auto row = rows.find(source + "|" + type + "|" + date);
      data.push_back(row != rows.end() ? base::json::parse(row->second)
                                       : service->statFromRuns(check.account->userId, source, date));
    }
    return envelopeReply(1, "success", data);
  });
  cloud.addRoute("GET", kPersonalBestPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) return check.refusal;
    if (request.paramOr("source").empty()) return invalid("source is missing");
    if (request.paramOr("uid").empty()) return invalid("uid is missing");
    std::lock_guard lock(service->mutex_);
    // Without stored bests the data is an empty array, not null.
    auto bests = service->bests_.find(check.account->userId);
    return envelopeReply(1, "success",
                         bests == service->bests_.end() ? base::json::array() : base::json::parse(bests->second));
  });
  cloud.addRoute("GET", kConfigPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) return check.refusal;
    std::string source = request.paramOr("source");
    std::string type = request.paramOr("type");
    if (source.empty()) return invalid("source is missing");
    if (!isConfigType(type)) return invalid("type is not run, bike or walk");
    // config() locks by itself, so no lock is held here. The POST route refuses an empty config,
    // so an empty text is answered as nothing stored, with an empty object.
    std::string text = service->config(check.account->userId, source, type);
    return envelopeReply(1, "success", text.empty() ? base::json::object() : base::json{{"config", text}});
  });
  cloud.addRoute("POST", kConfigPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) return check.refusal;
    std::string source = request.paramOr("source");
    std::string type = request.paramOr("type");
    std::string config = request.paramOr("config");
    if (source.empty()) return invalid("source is missing");
    if (!isConfigType(type)) return invalid("type is not run, bike or walk");
    if (config.empty()) return invalid("config is missing");
    std::lock_guard lock(service->mutex_);
    // The config is kept as the text that was sent, without parsing, and replaces the earlier one
    // for this source and type.
    service->configs_[check.account->userId][source + "|" + type] = config;
    return envelopeReply(1, "success", nullptr);
  });
  installRecordRoutes(cloud, service);
  return service;
}

// The key must be built just as the stat route builds it, for example source + "|month|202403";
// for type "all" the date has to be empty. A second call with the same key replaces the row.
void RunService::setStat(const std::string& userId, const std::string& source, const std::string& type,
                         const std::string& date, const base::json& row) {
  base::json stored = row;
  // Overrides a date inside the row, so the reply names the date it was stored under. The row must
  // be an object or null, since setting a key on another JSON type throws.
  stored["date"] = date;
  std::lock_guard lock(mutex_);
  stats_[userId][source + "|" + type + "|" + date] = stored.dump();
}

// Replaces the user's whole list; nothing is merged with earlier bests.
void RunService::setPersonalBests(const std::string& userId, const base::json& bests) {
  std::lock_guard lock(mutex_);
  bests_[userId] = bests.dump();
}

// Gives an empty text for an unknown user, source or type, and adds no entry by looking.
std::string RunService::config(const std::string& userId, const std::string& source, const std::string& type) const {
  std::lock_guard lock(mutex_);
  auto user = configs_.find(userId);
  if (user == configs_.end()) return {};
  auto text = user->second.find(source + "|" + type);
  return text == user->second.end() ? std::string() : text->second;
}

}  // namespace devcloud
