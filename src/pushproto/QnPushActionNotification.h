#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// A typed signal between client and push service (action code 9).
class QnPushActionNotification {
  PUSHPROTO_STRUCT(QnPushActionNotification)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::Text, type, Type)
  PUSHPROTO_FIELD(bool, requireAck, RequireAck)
  PUSHPROTO_FIELD(base::thrift::Text, payload, Payload)
  PUSHPROTO_FIELD(base::thrift::TextMap, extra, Extra)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionNotification> initWithDebugTargetIdAppIdTypeRequireAckPayloadExtraPackageNameCategory(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, base::thrift::Text type, bool requireAck,
      base::thrift::Text payload, base::thrift::TextMap extra, base::thrift::Text packageName,
      base::thrift::Text category);
  // "QnPushActionNotification(", every field in id order with its label, then ")".
  std::string description() const;
};
