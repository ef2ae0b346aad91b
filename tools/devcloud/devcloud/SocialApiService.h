#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/Json.h"

namespace devcloud {

class DevCloud;

// The social platforms' profile APIs, plain JSON without the envelope, with
// in-memory users per access token (set per test or by the demo):
//
//   GET /user/get_user_info   QQ open API: access_token, oauth_consumer_key,
//                             openid -> 200 {"ret": 0, "msg": "", <profile>}
//                             or {"ret": code, "msg": text}:
//                             100001 a parameter missing or empty,
//                             100016 an unknown access token,
//                             100030 a key or open id not the token's
//   GET /2/users/show.json    Weibo API: source, access_token, uid -> 200
//                             <profile> or 400 {"error_code": code, "error":
//                             text, "request": path}:
//                             10016 a parameter missing or empty,
//                             21332 an unknown access token,
//                             21301 a source (app key) not the token's,
//                             20003 a uid not the token's
//
// A test may answer a path with any body instead (answerRaw: a page that is
// not JSON, an array, a huge body); restoreReplies undoes that. What arrived
// is in the cloud's request record. Thread-safe.
class SocialApiService {
 public:
  static constexpr const char* kQQUserInfoPath = "/user/get_user_info";
  static constexpr const char* kWeiboUserShowPath = "/2/users/show.json";

  // Adds the routes as built-in behaviour of `cloud`; they share the
  // returned service's state.
  static std::shared_ptr<SocialApiService> install(DevCloud& cloud);

  // The profile (an object) answered for `accessToken`, which belongs to
  // the user `userId` (QQ open id, Weibo uid) of the application `appKey`.
  void setQQUser(const std::string& accessToken, const std::string& appKey, const std::string& userId,
                 base::json profile);
  void setWeiboUser(const std::string& accessToken, const std::string& appKey, const std::string& userId,
                    base::json profile);

  // From now on `path` answers `body` with `httpStatus` as it is.
  void answerRaw(const std::string& path, int httpStatus, std::string body,
                 std::string contentType = "application/json");
  void restoreReplies();

 private:
  struct User {
    std::string appKey;
    std::string userId;
    base::json profile;
  };
  struct RawReply {
    int httpStatus = 200;
    std::string body;
    std::string contentType;
  };

  mutable std::mutex mutex_;                // guards the fields below
  std::map<std::string, User> qqUsers_;     // by access token
  std::map<std::string, User> weiboUsers_;  // by access token
  std::map<std::string, RawReply> rawReplies_;
};

}  // namespace devcloud
