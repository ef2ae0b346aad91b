#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionSubscription.h"
#include "pushproto/Target.h"

// Reply to a request to join a topic; errorCode 0 is success.
class QnPushActionSubscriptionResult {
  PUSHPROTO_STRUCT(QnPushActionSubscriptionResult)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionSubscription>, request, Request)
  PUSHPROTO_FIELD(int64_t, errorCode, ErrorCode)
  PUSHPROTO_FIELD(base::thrift::Text, reason, Reason)
  PUSHPROTO_FIELD(base::thrift::Text, topic, Topic)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionSubscriptionResult> initWithDebugTargetIdAppIdRequestErrorCodeReasonTopicPackageNameCategory(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, std::shared_ptr<QnPushActionSubscription> request,
      int64_t errorCode, base::thrift::Text reason, base::thrift::Text topic,
      base::thrift::Text packageName, base::thrift::Text category);
  // "QnPushActionSubscriptionResult(", every field in id order with its label, then ")".
  std::string description() const;
};
