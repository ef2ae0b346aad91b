#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionUnSubscription.h"
#include "pushproto/Target.h"

// Reply to a request to leave a topic; errorCode 0 is success.
class QnPushActionUnSubscriptionResult {
  PUSHPROTO_STRUCT(QnPushActionUnSubscriptionResult)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionUnSubscription>, request, Request)
  PUSHPROTO_FIELD(int64_t, errorCode, ErrorCode)
  PUSHPROTO_FIELD(pushproto::Text, reason, Reason)
  PUSHPROTO_FIELD(pushproto::Text, topic, Topic)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(pushproto::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionUnSubscriptionResult>
  initWithDebugTargetIdAppIdRequestErrorCodeReasonTopicPackageNameCategory(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      std::shared_ptr<QnPushActionUnSubscription> request, int64_t errorCode, pushproto::Text reason,
      pushproto::Text topic, pushproto::Text packageName, pushproto::Text category);
  // "QnPushActionUnSubscriptionResult(", every field in id order with its label, then ")".
  std::string description() const;
};
