/*
 * Turns the WeChat binding calls into GET requests for the inherited request layer. The public
 * request methods differ only in path and logging and meet in get, which reads the base address
 * anew on each call. With no address, get queues the failure instead of sending, so the completion
 * still hears of it.
 */
#include "screens/profile/KVThirdPlatformConnectionTask.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/BundleInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/net/HttpTypes.h"

namespace {

base::json parameters() { return base::json{{"wxname", KVThirdPlatformConnectionTask::kApplicationName}}; }

}  // namespace

std::string KVThirdPlatformConnectionTask::serviceBaseAddress() {
  return platform::BundleInfo::stringForKey(kServiceSetting).value_or("");
}

KVBaseNetworkTask::TaskPtr KVThirdPlatformConnectionTask::get(const char* path, Completion completion) {
  const std::string base = serviceBaseAddress();
  if (base.empty()) {
    // A path alone would be read as a host name.
    platform::mainQueue().async([completion = std::move(completion)] {
      // An empty completion is allowed here; calling an empty std::function would throw.
      if (completion) completion(false, std::string(kNoServiceMessage), nullptr, platform::net::kURLErrorBadURL);
    });
    // No request exists, so callers must accept a null task; the failure reaches them later, from
    // the main queue.
    return nullptr;
  }
  // Base and path are joined as they stand: without its closing "/", the base would run straight
  // into "v1".
  return GETParametersNeedAppTokenCompeletion(base + path, parameters(), true, std::move(completion));
}

KVBaseNetworkTask::TaskPtr KVThirdPlatformConnectionTask::getWeChatQRWithCompeletion(Completion completion) {
  return get(kQRCodePath, std::move(completion));
}

// The logged parameters are this request's own ("wxname"); the layer adds the
// user's after the line is written.
KVBaseNetworkTask::TaskPtr KVThirdPlatformConnectionTask::getCancelWeChatBindWithCompeletion(Completion completion) {
  platform::Console::write(base::stringWithFormat("cancelWeChatBindParameters:[%@]", parameters()));
  return get(kUnbindPath, std::move(completion));
}

KVBaseNetworkTask::TaskPtr KVThirdPlatformConnectionTask::getWeChatUserInfoWithCompeletion(Completion completion) {
  platform::Console::write(base::stringWithFormat("getBindWeChatparameters:[%@]", parameters()));
  return get(kUserInfoPath, std::move(completion));
}

bool KVThirdPlatformConnectionTask::postQQStepsWithTimeDistanceStepsDurationCaloriesAchieveTargetCompeletion(
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, std::function<void(bool)>) {
  return true;
}
