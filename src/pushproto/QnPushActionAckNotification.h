#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionNotification.h"
#include "pushproto/Target.h"

// Acknowledgement of a notification; it has no action code.
class QnPushActionAckNotification {
  PUSHPROTO_STRUCT(QnPushActionAckNotification)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::Text, type, Type)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionNotification>, request, Request)
  PUSHPROTO_FIELD(int64_t, errorCode, ErrorCode)
  PUSHPROTO_FIELD(base::thrift::Text, reason, Reason)
  PUSHPROTO_FIELD(base::thrift::TextMap, extra, Extra)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionAckNotification> initWithDebugTargetIdAppIdTypeRequestErrorCodeReasonExtraPackageNameCategory(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, base::thrift::Text type,
      std::shared_ptr<QnPushActionNotification> request, int64_t errorCode,
      base::thrift::Text reason, base::thrift::TextMap extra, base::thrift::Text packageName,
      base::thrift::Text category);
  // "QnPushActionAckNotification(", every field in id order with its label, then ")".
  std::string description() const;
};
