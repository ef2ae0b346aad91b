/*
 * Serves named text settings from memory over two GET routes that share one store. Both check the
 * app token, then the setting's name, then answer with a dictionary from entriesFor. The first
 * route wraps its answers in the common envelope, while the second sends the bare dictionary and
 * reports errors through the HTTP status.
 */
#include "devcloud/ApplicationSettingsService.h"

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"

namespace devcloud {

namespace {

constexpr int kInvalidRequest = 2;

base::json dictionaryOf(const std::map<std::string, std::string>& entries) {
  base::json data = base::json::object();
  for (const auto& [name, text] : entries) data[name] = text;
  return data;
}

}  // namespace

// The routes hold the service by shared pointer but the cloud by reference, so the cloud must
// outlive them.
std::shared_ptr<ApplicationSettingsService> ApplicationSettingsService::install(DevCloud& cloud) {
  auto service = std::make_shared<ApplicationSettingsService>();
  cloud.addRoute("GET", kPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) return check.refusal;
    std::string name = request.paramOr("settingentryname");
    if (name.empty()) return envelopeReply(kInvalidRequest, "settingentryname is missing", nullptr);
    return envelopeReply(1, "success", dictionaryOf(service->entriesFor(name, request.paramOr("mode"))));
  });
  cloud.addRoute("GET", kNewPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) {
      // The refusal comes as an envelope; this route's clients expect no envelope, so its data
      // member is sent, or the whole body if there is none.
      base::json refusal = base::parseJson(check.refusal.body);
      return Reply::json(401, refusal.is_object() && refusal.contains("data") ? refusal["data"] : refusal);
    }
    std::string name = request.paramOr("settingName");
    if (name.empty()) return Reply::json(400, {{"message", "settingName is missing"}});
    return Reply::json(200, dictionaryOf(service->entriesFor(name, request.paramOr("mode"))));
  });
  return service;
}

void ApplicationSettingsService::setEntry(const std::string& name, const std::string& text) {
  std::lock_guard lock(mutex_);
  entries_[name] = text;
}

void ApplicationSettingsService::removeEntry(const std::string& name) {
  std::lock_guard lock(mutex_);
  entries_.erase(name);
}

std::map<std::string, std::string> ApplicationSettingsService::entriesFor(const std::string& name,
                                                                          const std::string& mode) const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::string> found;
  for (const auto& [entry, text] : entries_) {
    // In mode "Range" the name is a prefix, so "a." finds "a.x" and "a.y"; in every other mode it
    // must match exactly. No match gives an empty dictionary, not an error.
    if (mode == "Range" ? entry.rfind(name, 0) == 0 : entry == name) found.emplace(entry, text);
  }
  return found;
}

}  // namespace devcloud
