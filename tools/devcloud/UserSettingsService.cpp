/*
 * Serves per-account settings over one path: GET reads entries and POST stores them, both after
 * the app token check has picked the account. The two handlers share one service object, whose map
 * is keyed by user id, then entry name. Values are kept as dumped JSON text.
 */
#include "devcloud/UserSettingsService.h"

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"

namespace devcloud {

namespace {

constexpr const char* kPath = "/v1/UserSettings";
constexpr int kSettingsInvalidRequest = 2;

}  // namespace

std::shared_ptr<UserSettingsService> UserSettingsService::install(DevCloud& cloud) {
  auto service = std::make_shared<UserSettingsService>();
  // The handler holds the service by shared_ptr but the cloud by reference, so the cloud must
  // outlive its use.
  cloud.addRoute("GET", kPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) return check.refusal;
    std::string name = request.paramOr("settingentryname");
    if (name.empty()) return envelopeReply(kSettingsInvalidRequest, "settingentryname is missing", nullptr);
    bool range = request.paramOr("mode") == "Range";
    base::json data = base::json::object();
    for (const auto& [entry, text] : service->entries(check.account->userId)) {
      // Range mode matches by prefix: "ab" selects "ab" and "abc" but not "cab". The value goes
      // out as a JSON string holding the object's text, not as a nested object.
      if (range ? entry.rfind(name, 0) == 0 : entry == name) data[entry] = text;
    }
    return envelopeReply(1, "success", data);
  });
  cloud.addRoute("POST", kPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) return check.refusal;
    base::json list = base::parseJson(request.paramOr("settingslist"));
    if (!list.is_object()) return envelopeReply(kSettingsInvalidRequest, "settingslist is not an object", nullptr);
    // Checking every entry before storing the first keeps a refused request from leaving half its
    // settings behind.
    for (const auto& [entry, value] : list.items()) {
      if (!value.is_object())
        return envelopeReply(kSettingsInvalidRequest, "entry " + entry + " is not an object", nullptr);
    }
    for (const auto& [entry, value] : list.items()) service->setEntry(check.account->userId, entry, value.dump());
    return envelopeReply(1, "success", nullptr);
  });
  return service;
}

void UserSettingsService::setEntry(const std::string& userId, const std::string& name, const std::string& objectText) {
  std::lock_guard lock(mutex_);
  entries_[userId][name] = objectText;
}

// Returns a copy, so callers can iterate without holding the mutex.
std::map<std::string, std::string> UserSettingsService::entries(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(userId);
  return it == entries_.end() ? std::map<std::string, std::string>{} : it->second;
}

}  // namespace devcloud
