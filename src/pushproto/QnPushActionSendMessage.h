#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/PushMessage.h"
#include "pushproto/Target.h"

// A message the push service delivers to the client (action code 5).
class QnPushActionSendMessage {
  PUSHPROTO_STRUCT(QnPushActionSendMessage)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(pushproto::Text, topic, Topic)
  PUSHPROTO_FIELD(pushproto::Text, aliasName, AliasName)
  PUSHPROTO_FIELD(std::shared_ptr<PushMessage>, message, Message)
  PUSHPROTO_FIELD(bool, needAck, NeedAck)
  PUSHPROTO_FIELD(pushproto::TextMap, params, Params)
  PUSHPROTO_FIELD(pushproto::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionSendMessage>
  initWithDebugTargetIdAppIdPackageNameTopicAliasNameMessageNeedAckParamsCategory(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      pushproto::Text packageName, pushproto::Text topic, pushproto::Text aliasName,
      std::shared_ptr<PushMessage> message, bool needAck, pushproto::TextMap params, pushproto::Text category);
  // "QnPushActionSendMessage(", every field in id order with its label, then ")".
  std::string description() const;
};
