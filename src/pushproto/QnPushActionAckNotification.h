#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionNotification.h"
#include "pushproto/Target.h"

// Acknowledgement of a notification; it has no action code.
class QnPushActionAckNotification {
  PUSHPROTO_STRUCT(QnPushActionAckNotification)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(pushproto::Text, type, Type)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionNotification>, request, Request)
  PUSHPROTO_FIELD(int64_t, errorCode, ErrorCode)
  PUSHPROTO_FIELD(pushproto::Text, reason, Reason)
  PUSHPROTO_FIELD(pushproto::TextMap, extra, Extra)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(pushproto::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionAckNotification>
  initWithDebugTargetIdAppIdTypeRequestErrorCodeReasonExtraPackageNameCategory(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      pushproto::Text type, std::shared_ptr<QnPushActionNotification> request, int64_t errorCode,
      pushproto::Text reason, pushproto::TextMap extra, pushproto::Text packageName, pushproto::Text category);
  // "QnPushActionAckNotification(", every field in id order with its label, then ")".
  std::string description() const;
};
