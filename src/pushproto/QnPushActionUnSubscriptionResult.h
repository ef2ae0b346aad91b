#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionUnSubscription.h"
#include "pushproto/Target.h"

// Reply to a request to leave a topic; errorCode 0 is success.
class QnPushActionUnSubscriptionResult {
  PUSHPROTO_STRUCT(QnPushActionUnSubscriptionResult)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionUnSubscription>, request, Request)
  PUSHPROTO_FIELD(int64_t, errorCode, ErrorCode)
  PUSHPROTO_FIELD(base::thrift::Text, reason, Reason)
  PUSHPROTO_FIELD(base::thrift::Text, topic, Topic)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionUnSubscriptionResult> initWithDebugTargetIdAppIdRequestErrorCodeReasonTopicPackageNameCategory(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, std::shared_ptr<QnPushActionUnSubscription> request,
      int64_t errorCode, base::thrift::Text reason, base::thrift::Text topic,
      base::thrift::Text packageName, base::thrift::Text category);
  // "QnPushActionUnSubscriptionResult(", every field in id order with its label, then ")".
  std::string description() const;
};
