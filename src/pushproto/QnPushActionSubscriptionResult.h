#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionSubscription.h"
#include "pushproto/Target.h"

// Reply to a request to join a topic; errorCode 0 is success.
class QnPushActionSubscriptionResult {
  PUSHPROTO_STRUCT(QnPushActionSubscriptionResult)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionSubscription>, request, Request)
  PUSHPROTO_FIELD(int64_t, errorCode, ErrorCode)
  PUSHPROTO_FIELD(pushproto::Text, reason, Reason)
  PUSHPROTO_FIELD(pushproto::Text, topic, Topic)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(pushproto::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionSubscriptionResult>
  initWithDebugTargetIdAppIdRequestErrorCodeReasonTopicPackageNameCategory(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      std::shared_ptr<QnPushActionSubscription> request, int64_t errorCode, pushproto::Text reason,
      pushproto::Text topic, pushproto::Text packageName, pushproto::Text category);
  // "QnPushActionSubscriptionResult(", every field in id order with its label, then ")".
  std::string description() const;
};
