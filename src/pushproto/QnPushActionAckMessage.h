#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionSendMessage.h"
#include "pushproto/Target.h"

// The client's acknowledgement of a delivered message (action code 6).
class QnPushActionAckMessage {
  PUSHPROTO_STRUCT(QnPushActionAckMessage)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(int64_t, messageTs, MessageTs)
  PUSHPROTO_FIELD(base::thrift::Text, topic, Topic)
  PUSHPROTO_FIELD(base::thrift::Text, aliasName, AliasName)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionSendMessage>, request, Request)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionAckMessage> initWithDebugTargetIdAppIdMessageTsTopicAliasNameRequestPackageNameCategory(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, int64_t messageTs, base::thrift::Text topic,
      base::thrift::Text aliasName, std::shared_ptr<QnPushActionSendMessage> request,
      base::thrift::Text packageName, base::thrift::Text category);
  // "QnPushActionAckMessage(", every field in id order with its label, then ")".
  std::string description() const;
};
