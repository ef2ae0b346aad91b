#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// Unregistration request (action code 2); its ids differ from the registration's.
class QnPushActionUnRegistration {
  PUSHPROTO_STRUCT(QnPushActionUnRegistration)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(pushproto::Text, regId, RegId)
  PUSHPROTO_FIELD(pushproto::Text, appVersion, AppVersion)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(pushproto::Text, token, Token)
  PUSHPROTO_FIELD(pushproto::Text, deviceId, DeviceId)
  PUSHPROTO_FIELD(pushproto::Text, aliasName, AliasName)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionUnRegistration>
  initWithDebugTargetIdAppIdRegIdAppVersionPackageNameTokenDeviceIdAliasName(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      pushproto::Text regId, pushproto::Text appVersion, pushproto::Text packageName, pushproto::Text token,
      pushproto::Text deviceId, pushproto::Text aliasName);
  // "QnPushActionUnRegistration(", every field in id order with its label, then ")".
  std::string description() const;
};
