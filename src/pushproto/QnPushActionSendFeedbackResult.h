#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionSendFeedback.h"
#include "pushproto/Target.h"

// The answer to a feedback; it has no action code.
class QnPushActionSendFeedbackResult {
  PUSHPROTO_STRUCT(QnPushActionSendFeedbackResult)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionSendFeedback>, request, Request)
  PUSHPROTO_FIELD(int64_t, errorCode, ErrorCode)
  PUSHPROTO_FIELD(pushproto::Text, reason, Reason)
  PUSHPROTO_FIELD(pushproto::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionSendFeedbackResult> initWithDebugTargetIdAppIdRequestErrorCodeReasonCategory(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      std::shared_ptr<QnPushActionSendFeedback> request, int64_t errorCode, pushproto::Text reason,
      pushproto::Text category);
  // "QnPushActionSendFeedbackResult(", every field in id order with its label, then ")".
  std::string description() const;
};
