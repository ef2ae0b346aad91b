#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "devcloud/Http.h"

namespace devcloud {

class DevCloud;
class UsersRouter;

// The makers' cloud mobile-app activity endpoint on the "users/{uid}" router
// (which checks the app token and the account), plain JSON without the
// envelope:
//
//   POST users/{uid}/mobileAppActivities/   activityType (a name such as
//        "DIAGNOSTICS"); body: {"details": a JSON object written as text,
//        "mobileDeviceId": 32 lower-case hexadecimal digits} -> {}
//
// A missing activity type, a body that is not such an object, details that
// are not a JSON object's text or a malformed device id answer 400
// {"message"}; another method 405. Every POST that passed the router is kept,
// refused ones too, with the account, the type and the body as it arrived.
// A reply can be set in place of the built-in one. Thread-safe.
class MobileActivityService {
 public:
  struct Activity {
    std::string userId;
    std::string activityType;  // "" when the query had none
    std::string body;          // as sent
  };

  static std::shared_ptr<MobileActivityService> install(UsersRouter& users);

  // Oldest first.
  std::vector<Activity> activities() const;
  // Answers `reply` for every later POST that passed the router; nothing
  // restores the built-in answer.
  void setReply(std::optional<Reply> reply);

 private:
  Reply handle(const Request& request, const std::string& userId, const std::vector<std::string>& segments);

  mutable std::mutex mutex_;  // guards activities_ and reply_
  std::vector<Activity> activities_;
  std::optional<Reply> reply_;
};

}  // namespace devcloud
