#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionUnRegistration.h"
#include "pushproto/Target.h"

// Reply to an unregistration.
class QnPushActionUnRegistrationResult {
  PUSHPROTO_STRUCT(QnPushActionUnRegistrationResult)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionUnRegistration>, request, Request)
  PUSHPROTO_FIELD(int64_t, errorCode, ErrorCode)
  PUSHPROTO_FIELD(base::thrift::Text, reason, Reason)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionUnRegistrationResult> initWithDebugTargetIdAppIdRequestErrorCodeReasonPackageName(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, std::shared_ptr<QnPushActionUnRegistration> request,
      int64_t errorCode, base::thrift::Text reason, base::thrift::Text packageName);
  // "QnPushActionUnRegistrationResult(", every field in id order with its label, then ")".
  std::string description() const;
};
