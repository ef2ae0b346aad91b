#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// Unregistration request (action code 2); its ids differ from the registration's.
class QnPushActionUnRegistration {
  PUSHPROTO_STRUCT(QnPushActionUnRegistration)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::Text, regId, RegId)
  PUSHPROTO_FIELD(base::thrift::Text, appVersion, AppVersion)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::Text, token, Token)
  PUSHPROTO_FIELD(base::thrift::Text, deviceId, DeviceId)
  PUSHPROTO_FIELD(base::thrift::Text, aliasName, AliasName)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionUnRegistration> initWithDebugTargetIdAppIdRegIdAppVersionPackageNameTokenDeviceIdAliasName(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, base::thrift::Text regId, base::thrift::Text appVersion,
      base::thrift::Text packageName, base::thrift::Text token, base::thrift::Text deviceId,
      base::thrift::Text aliasName);
  // "QnPushActionUnRegistration(", every field in id order with its label, then ")".
  std::string description() const;
};
