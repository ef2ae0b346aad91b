/*
 * Receives form posts on three statistics paths of a DevCloud, keeps the forms for later
 * inspection and answers with a JSON status. All three routes lead to answer, which records the
 * form, then prefers an override left by refuse or answerRaw, and otherwise judges the form
 * itself. One mutex guards the forms, overrides, app key and network settings, so they can be
 * changed while requests arrive.
 */
#include "devcloud/StatService.h"

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"

namespace devcloud {

namespace {

Reply refusal(const std::string& reason) {
  return Reply::json(200, base::json{{"status", "error"}, {"reason", reason}});
}

// The nullopt result tells an absent field from one that is present but empty.
std::optional<std::string> fieldOf(const Fields& form, const std::string& name) {
  for (const auto& [key, value] : form) {
    if (key == name) return value;
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<StatService> StatService::install(DevCloud& cloud) {
  auto service = std::make_shared<StatService>();
  for (const char* path : {kStatsPath, kNetworkPath, kCrashPath}) {
    cloud.addRoute("POST", path, [service, path](const Request& request) { return service->answer(path, request); });
  }
  return service;
}

void StatService::setAppKey(std::string appKey) {
  std::lock_guard lock(mutex_);
  appKey_ = std::move(appKey);
}

void StatService::setNetworkControl(NetworkControl control) {
  std::lock_guard lock(mutex_);
  control_ = control;
}

void StatService::refuse(const std::string& path, std::string status, std::string reason) {
  std::lock_guard lock(mutex_);
  // Stored in the same table as answerRaw's replies, so the later call for a path wins.
  overrides_[path] = Override{200, base::json{{"status", status}, {"reason", reason}}.dump(), "application/json"};
}

void StatService::answerRaw(const std::string& path, int httpStatus, std::string body, std::string contentType) {
  std::lock_guard lock(mutex_);
  overrides_[path] = Override{httpStatus, std::move(body), std::move(contentType)};
}

void StatService::restoreReplies() {
  std::lock_guard lock(mutex_);
  overrides_.clear();
}

std::vector<Fields> StatService::forms(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = forms_.find(path);
  // The caller gets a copy, usable after the lock is gone.
  return found == forms_.end() ? std::vector<Fields>() : found->second;
}

Reply StatService::answer(const std::string& path, const Request& request) {
  const Fields form = request.params();
  std::lock_guard lock(mutex_);
  // Recorded before the checks, so refused and overridden posts appear in forms too.
  forms_[path].push_back(form);
  if (auto found = overrides_.find(path); found != overrides_.end()) {
    Reply reply;
    reply.status = found->second.httpStatus;
    reply.body = found->second.body;
    reply.contentType = found->second.contentType;
    return reply;
  }
  if (form.empty()) return refusal("empty form");
  // An empty appKey_ turns this check off. Otherwise a form without app_key yields nullopt, which
  // equals no string, and is refused as well.
  if (!appKey_.empty() && fieldOf(form, "app_key") != appKey_) return refusal("unknown app_key");
  base::json reply{{"status", "ok"}};
  if (path == kNetworkPath) {
    base::json data = base::json::object();
    if (control_.banTime) data["ban_time"] = *control_.banTime;
    if (control_.sampleRate) data["sample_rate"] = *control_.sampleRate;
    if (control_.delay) data["delay"] = *control_.delay;
    if (!data.empty()) reply["data"] = std::move(data);
  }
  return Reply::json(200, reply);
}

}  // namespace devcloud
