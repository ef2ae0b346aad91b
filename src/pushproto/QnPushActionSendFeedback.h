#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// A set of named feedback texts; it has no action code.
class QnPushActionSendFeedback {
  PUSHPROTO_STRUCT(QnPushActionSendFeedback)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::TextMap, feedbacks, Feedbacks)
  PUSHPROTO_FIELD(base::thrift::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionSendFeedback> initWithDebugTargetIdAppIdFeedbacksCategory(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, base::thrift::TextMap feedbacks, base::thrift::Text category);
  // "QnPushActionSendFeedback(", every field in id order with its label, then ")".
  std::string description() const;
};
