#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// A presence report of the client; it has no action code.
class QnPushActionPresence {
  PUSHPROTO_STRUCT(QnPushActionPresence)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::Text, appVersion, AppVersion)
  PUSHPROTO_FIELD(base::thrift::Text, sdkVersion, SdkVersion)
  PUSHPROTO_FIELD(base::thrift::TextMap, params, Params)
  PUSHPROTO_FIELD(bool, isOnline, IsOnline)
  PUSHPROTO_FIELD(base::thrift::Text, from, From)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionPresence> initWithDebugTargetIdAppIdAppVersionSdkVersionParamsIsOnlineFrom(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, base::thrift::Text appVersion, base::thrift::Text sdkVersion,
      base::thrift::TextMap params, bool isOnline, base::thrift::Text from);
  // "QnPushActionPresence(", every field in id order with its label, then ")".
  std::string description() const;
};
