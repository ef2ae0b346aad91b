#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "banddata/pipeline/BandRawDataPipeline.h"
#include "cloud/network/KVBaseNetworkTask.h"

// The requests to the makers' WeChat binding service: a binding ticket, the
// user's bind state and unbinding. Each is a GET of the service's base address
// followed by its path, with "wxname" = "tl" (the name the service knows this
// application by) and the app token, so nothing is sent while nobody is
// signed in (the request layer answers that failure). Completions are
// KVBaseNetworkTask's, on the main queue.
//
// The base address is a setting: the information dictionary's
// "KVWeChatBindServiceURL" (ending in "/"), absent in the repository; the
// development start-up points it at the loopback cloud. Without it a request
// is not sent: it fails on the main queue with kNoServiceMessage and the
// URL-loading code for a bad address.
//
// It is also the day post to the partner's health service that the band
// synchronisation makes for each processed day: taken (YES) and never sent
// nor answered.
class KVThirdPlatformConnectionTask : public KVBaseNetworkTask, public KVQQHealthPoster {
 public:
  static constexpr const char* kServiceSetting = "KVWeChatBindServiceURL";
  static constexpr const char* kQRCodePath = "v1/bind/qrcode.json";
  static constexpr const char* kUnbindPath = "v1/bind/unbind.json";
  static constexpr const char* kUserInfoPath = "v1/info/users.json";
  static constexpr const char* kApplicationName = "tl";
  static constexpr const char* kNoServiceMessage = "The WeChat binding service has no address";

  static std::string serviceBaseAddress();

  // Data on success: {"ticket", "toUserName"}.
  TaskPtr getWeChatQRWithCompeletion(Completion completion);
  TaskPtr getCancelWeChatBindWithCompeletion(Completion completion);
  // Data on success: {"bind", "headimgurl", "nickname"}.
  TaskPtr getWeChatUserInfoWithCompeletion(Completion completion);

  bool postQQStepsWithTimeDistanceStepsDurationCaloriesAchieveTargetCompeletion(
      int32_t time, int32_t distance, int32_t steps, int32_t duration, int32_t calories, int32_t achieve,
      int32_t target, std::function<void(bool success)> completion) override;

 private:
  TaskPtr get(const char* path, Completion completion);
};
