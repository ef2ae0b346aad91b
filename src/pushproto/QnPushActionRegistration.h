#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// Registration request of an installation (action code 1).
class QnPushActionRegistration {
  PUSHPROTO_STRUCT(QnPushActionRegistration)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::Text, appVersion, AppVersion)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::Text, token, Token)
  PUSHPROTO_FIELD(base::thrift::Text, deviceId, DeviceId)
  PUSHPROTO_FIELD(base::thrift::Text, aliasName, AliasName)
  PUSHPROTO_FIELD(base::thrift::Text, sdkVersion, SdkVersion)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionRegistration> initWithDebugTargetIdAppIdAppVersionPackageNameTokenDeviceIdAliasNameSdkVersion(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, base::thrift::Text appVersion, base::thrift::Text packageName,
      base::thrift::Text token, base::thrift::Text deviceId, base::thrift::Text aliasName,
      base::thrift::Text sdkVersion);
  // "QnPushActionRegistration(", every field in id order with its label, then ")".
  std::string description() const;
};
