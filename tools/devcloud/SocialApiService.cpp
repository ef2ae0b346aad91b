/*
 * Answers two user-info GET routes on a DevCloud from users kept in memory. install creates the
 * service and gives both route handlers a shared pointer to it, so its tables live as long as the
 * handlers do. A handler takes the mutex, lets a raw reply set for its path win, then checks for
 * missing parameters, finds the user by access token and compares the app key and user id. The
 * setters take the same mutex, so users and replies can change between requests.
 */
#include "devcloud/SocialApiService.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>

#include "devcloud/DevCloud.h"

namespace devcloud {

namespace {

// The first of the names whose parameter is missing or empty.
std::optional<std::string> missing(const Request& request, std::initializer_list<const char*> names) {
  // The list's order decides which name is reported: with both access_token and openid absent, the
  // reply names access_token.
  for (const char* name : names) {
    if (request.paramOr(name).empty()) return name;
  }
  return std::nullopt;
}

// Failures travel with HTTP 200, so a client must look at ret, which is 0 on the success path.
Reply qqError(int ret, const std::string& msg) { return Reply::json(200, base::json{{"ret", ret}, {"msg", msg}}); }

// Unlike qqError, this shows the failure in the HTTP status too.
Reply weiboError(int code, const std::string& error) {
  return Reply::json(
      400, base::json{{"error_code", code}, {"error", error}, {"request", SocialApiService::kWeiboUserShowPath}});
}

}  // namespace

std::shared_ptr<SocialApiService> SocialApiService::install(DevCloud& cloud) {
  auto service = std::make_shared<SocialApiService>();
  cloud.addRoute("GET", kQQUserInfoPath, [service](const Request& request) {
    std::lock_guard lock(service->mutex_);
    // Tested before the parameters, so a raw reply reaches even a request without a token.
    if (auto raw = service->rawReplies_.find(kQQUserInfoPath); raw != service->rawReplies_.end()) {
      return Reply{raw->second.httpStatus, {}, raw->second.body, raw->second.contentType};
    }
    if (auto name = missing(request, {"access_token", "oauth_consumer_key", "openid"})) {
      return qqError(100001, "missing parameter: " + *name);
    }
    auto user = service->qqUsers_.find(request.paramOr("access_token"));
    if (user == service->qqUsers_.end()) return qqError(100016, "access token check failed");
    if (user->second.appKey != request.paramOr("oauth_consumer_key") ||
        user->second.userId != request.paramOr("openid")) {
      return qqError(100030, "the key or the open id is not the access token's");
    }
    // Setting a string key on a JSON array or text would throw, so a profile that is not an object
    // is replaced by an empty one.
    base::json reply = user->second.profile.is_object() ? user->second.profile : base::json::object();
    // Written after the profile is copied, so these two win over a ret or msg stored in it.
    reply["ret"] = 0;
    reply["msg"] = "";
    return Reply::json(200, reply);
  });
  cloud.addRoute("GET", kWeiboUserShowPath, [service](const Request& request) {
    std::lock_guard lock(service->mutex_);
    if (auto raw = service->rawReplies_.find(kWeiboUserShowPath); raw != service->rawReplies_.end()) {
      return Reply{raw->second.httpStatus, {}, raw->second.body, raw->second.contentType};
    }
    if (auto name = missing(request, {"source", "access_token", "uid"})) {
      return weiboError(10016, "miss required parameter (" + *name + ")");
    }
    auto user = service->weiboUsers_.find(request.paramOr("access_token"));
    if (user == service->weiboUsers_.end()) return weiboError(21332, "invalid_access_token");
    if (user->second.appKey != request.paramOr("source")) return weiboError(21301, "auth faild");
    if (user->second.userId != request.paramOr("uid")) return weiboError(20003, "user does not exists");
    return Reply::json(200, user->second.profile);
  });
  return service;
}

void SocialApiService::setQQUser(const std::string& accessToken, const std::string& appKey, const std::string& userId,
                                 base::json profile) {
  std::lock_guard lock(mutex_);
  // Registering the same token again replaces the whole user.
  qqUsers_[accessToken] = User{appKey, userId, std::move(profile)};
}

void SocialApiService::setWeiboUser(const std::string& accessToken, const std::string& appKey,
                                    const std::string& userId, base::json profile) {
  std::lock_guard lock(mutex_);
  weiboUsers_[accessToken] = User{appKey, userId, std::move(profile)};
}

void SocialApiService::answerRaw(const std::string& path, int httpStatus, std::string body, std::string contentType) {
  std::lock_guard lock(mutex_);
  rawReplies_[path] = RawReply{httpStatus, std::move(body), std::move(contentType)};
}

void SocialApiService::restoreReplies() {
  std::lock_guard lock(mutex_);
  // Registered users stay; just the raw replies go.
  rawReplies_.clear();
}

}  // namespace devcloud
