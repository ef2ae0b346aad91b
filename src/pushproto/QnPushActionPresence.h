#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// A presence report of the client; it has no action code.
class QnPushActionPresence {
  PUSHPROTO_STRUCT(QnPushActionPresence)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(pushproto::Text, appVersion, AppVersion)
  PUSHPROTO_FIELD(pushproto::Text, sdkVersion, SdkVersion)
  PUSHPROTO_FIELD(pushproto::TextMap, params, Params)
  PUSHPROTO_FIELD(bool, isOnline, IsOnline)
  PUSHPROTO_FIELD(pushproto::Text, from, From)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionPresence> initWithDebugTargetIdAppIdAppVersionSdkVersionParamsIsOnlineFrom(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      pushproto::Text appVersion, pushproto::Text sdkVersion, pushproto::TextMap params, bool isOnline,
      pushproto::Text from);
  // "QnPushActionPresence(", every field in id order with its label, then ")".
  std::string description() const;
};
