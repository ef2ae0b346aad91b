#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// A typed signal between client and push service (action code 9).
class QnPushActionNotification {
  PUSHPROTO_STRUCT(QnPushActionNotification)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(pushproto::Text, type, Type)
  PUSHPROTO_FIELD(bool, requireAck, RequireAck)
  PUSHPROTO_FIELD(pushproto::Text, payload, Payload)
  PUSHPROTO_FIELD(pushproto::TextMap, extra, Extra)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(pushproto::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionNotification>
  initWithDebugTargetIdAppIdTypeRequireAckPayloadExtraPackageNameCategory(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      pushproto::Text type, bool requireAck, pushproto::Text payload, pushproto::TextMap extra,
      pushproto::Text packageName, pushproto::Text category);
  // "QnPushActionNotification(", every field in id order with its label, then ")".
  std::string description() const;
};
