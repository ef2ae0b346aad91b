#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/PushMessage.h"
#include "pushproto/Target.h"

// A message the push service delivers to the client (action code 5).
class QnPushActionSendMessage {
  PUSHPROTO_STRUCT(QnPushActionSendMessage)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::Text, topic, Topic)
  PUSHPROTO_FIELD(base::thrift::Text, aliasName, AliasName)
  PUSHPROTO_FIELD(std::shared_ptr<PushMessage>, message, Message)
  PUSHPROTO_FIELD(bool, needAck, NeedAck)
  PUSHPROTO_FIELD(base::thrift::TextMap, params, Params)
  PUSHPROTO_FIELD(base::thrift::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionSendMessage> initWithDebugTargetIdAppIdPackageNameTopicAliasNameMessageNeedAckParamsCategory(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, base::thrift::Text packageName, base::thrift::Text topic,
      base::thrift::Text aliasName, std::shared_ptr<PushMessage> message, bool needAck,
      base::thrift::TextMap params, base::thrift::Text category);
  // "QnPushActionSendMessage(", every field in id order with its label, then ")".
  std::string description() const;
};
