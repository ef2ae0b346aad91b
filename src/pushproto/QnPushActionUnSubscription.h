#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// Request to leave a topic (action code 4).
class QnPushActionUnSubscription {
  PUSHPROTO_STRUCT(QnPushActionUnSubscription)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::Text, topic, Topic)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionUnSubscription> initWithDebugTargetIdAppIdTopicPackageNameCategory(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, base::thrift::Text topic, base::thrift::Text packageName,
      base::thrift::Text category);
  // "QnPushActionUnSubscription(", every field in id order with its label, then ")".
  std::string description() const;
};
