#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// Registration request of an installation (action code 1).
class QnPushActionRegistration {
  PUSHPROTO_STRUCT(QnPushActionRegistration)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(pushproto::Text, appVersion, AppVersion)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(pushproto::Text, token, Token)
  PUSHPROTO_FIELD(pushproto::Text, deviceId, DeviceId)
  PUSHPROTO_FIELD(pushproto::Text, aliasName, AliasName)
  PUSHPROTO_FIELD(pushproto::Text, sdkVersion, SdkVersion)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionRegistration>
  initWithDebugTargetIdAppIdAppVersionPackageNameTokenDeviceIdAliasNameSdkVersion(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      pushproto::Text appVersion, pushproto::Text packageName, pushproto::Text token, pushproto::Text deviceId,
      pushproto::Text aliasName, pushproto::Text sdkVersion);
  // "QnPushActionRegistration(", every field in id order with its label, then ")".
  std::string description() const;
};
