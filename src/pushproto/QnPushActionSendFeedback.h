#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// A set of named feedback texts; it has no action code.
class QnPushActionSendFeedback {
  PUSHPROTO_STRUCT(QnPushActionSendFeedback)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(pushproto::TextMap, feedbacks, Feedbacks)
  PUSHPROTO_FIELD(pushproto::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionSendFeedback> initWithDebugTargetIdAppIdFeedbacksCategory(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      pushproto::TextMap feedbacks, pushproto::Text category);
  // "QnPushActionSendFeedback(", every field in id order with its label, then ")".
  std::string description() const;
};
