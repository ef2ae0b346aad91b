#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionSendMessage.h"
#include "pushproto/Target.h"

// The client's acknowledgement of a delivered message (action code 6).
class QnPushActionAckMessage {
  PUSHPROTO_STRUCT(QnPushActionAckMessage)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(int64_t, messageTs, MessageTs)
  PUSHPROTO_FIELD(pushproto::Text, topic, Topic)
  PUSHPROTO_FIELD(pushproto::Text, aliasName, AliasName)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionSendMessage>, request, Request)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(pushproto::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionAckMessage>
  initWithDebugTargetIdAppIdMessageTsTopicAliasNameRequestPackageNameCategory(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      int64_t messageTs, pushproto::Text topic, pushproto::Text aliasName,
      std::shared_ptr<QnPushActionSendMessage> request, pushproto::Text packageName, pushproto::Text category);
  // "QnPushActionAckMessage(", every field in id order with its label, then ")".
  std::string description() const;
};
