#pragma once

#include <memory>
#include <string>

#include "base/Json.h"
#include "cloud/network/KVNewNetworkTask.h"

// The home screen's request to the app server: one mobile-app activity of
// type DIAGNOSTICS for the signed-in user, POST
// "users/<id>/mobileAppActivities/?activityType=DIAGNOSTICS" (the id as one
// percent-escaped path segment) with the compact JSON body
// {"details": <the details as compact JSON text>, "mobileDeviceId": <this
// phone's identifier>}; the request layer adds the app token, the common
// headers and parameters.
//
// Without a signed-in user, or when the details cannot be written as JSON,
// nothing is sent and the completion gets an error at once. Otherwise the
// request layer's contract holds (completion on the main queue). Main thread.
class KVStatusNetWorkTask : public KVNewNetworkTask {
 public:
  static constexpr const char* kPathFormat = "users/%@/mobileAppActivities/?activityType=DIAGNOSTICS";
  static constexpr const char* kErrorDomain = "KVStatusNetWorkTask";
  static constexpr long kErrorNotSignedIn = 1;
  static constexpr long kErrorUnwritable = 2;

  static std::shared_ptr<KVStatusNetWorkTask> shareTask();

  TaskPtr syncMobileAppActivitiesWithInfoWithCompeletion(const base::json& info, Completion completion);

  // The address for a user id; the body for details and a device id (none
  // when the details are not writable).
  static std::string urlForUser(const std::string& userId);
  static std::optional<std::string> bodyWithInfo(const base::json& info, const std::string& mobileDeviceId);
};
