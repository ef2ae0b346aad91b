/*
 * Posts a diagnostics activity for the signed-in user to the app server. The sync call takes the
 * user id, has bodyWithInfo wrap the details and the phone's identifier, and hands address and
 * body to the inherited request method. If either the user or the body is lacking, the completion
 * is called before the method returns, and the result is null.
 */
#include "screens/home/KVStatusNetWorkTask.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVUserInfo.h"
#include "foundation/NSDictionaryYSKit.h"
#include "foundation/NSStringURLCoder.h"
#include "platform/MobileDeviceIdentifier.h"

// The pointer is allocated once and not deleted, so the task outlives the destructors of other
// statics at exit.
std::shared_ptr<KVStatusNetWorkTask> KVStatusNetWorkTask::shareTask() {
  static auto* task = new std::shared_ptr<KVStatusNetWorkTask>(std::make_shared<KVStatusNetWorkTask>());
  return *task;
}

std::string KVStatusNetWorkTask::urlForUser(const std::string& userId) {
  return KVNetworkCommon::appServerHost() +
         base::stringWithFormat(kPathFormat, NSStringURLCoder::encodeToPercentEscapeString(userId));
}

std::optional<std::string> KVStatusNetWorkTask::bodyWithInfo(const base::json& info,
                                                             const std::string& mobileDeviceId) {
  // Written to text first and then stored as a string, so the details arrive as JSON inside JSON:
  // an object {"a":1} becomes the seven-character text of that object, with its quotes escaped.
  std::optional<std::string> details = NSDictionaryYSKit::ys_JSONString(info);
  if (!details) return std::nullopt;
  return NSDictionaryYSKit::ys_JSONString(base::json{{"details", *details}, {"mobileDeviceId", mobileDeviceId}});
}

KVStatusNetWorkTask::TaskPtr KVStatusNetWorkTask::syncMobileAppActivitiesWithInfoWithCompeletion(
    const base::json& info, Completion completion) {
  const std::string userId = KVUserInfo::defaultUserInfo()->getUserId();
  if (userId.empty()) {
    if (completion) completion(nullptr, base::Error{kErrorDomain, kErrorNotSignedIn, "nobody is signed in"});
    return nullptr;
  }
  std::optional<std::string> body = bodyWithInfo(info, platform::MobileDeviceIdentifier::identifier());
  if (!body) {
    if (completion) completion(nullptr, base::Error{kErrorDomain, kErrorUnwritable, "the details are not JSON"});
    return nullptr;
  }
  return postParametersRawCompeletion(urlForUser(userId), std::nullopt, *body, std::move(completion));
}
