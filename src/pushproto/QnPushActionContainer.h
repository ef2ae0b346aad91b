#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/PushMetaInfo.h"
#include "pushproto/QnPushActionType.h"
#include "pushproto/Target.h"

// The outer structure of every push action on the long connection: the action's
// code, its serialised bytes (`pushAction`), and the sender's identity.
class QnPushActionContainer {
  PUSHPROTO_STRUCT(QnPushActionContainer)
  PUSHPROTO_FIELD(QnPushActionType, action, Action)
  PUSHPROTO_FIELD(bool, encryptAction, EncryptAction)
  PUSHPROTO_FIELD(bool, isRequest, IsRequest)
  PUSHPROTO_FIELD(pushproto::Binary, pushAction, PushAction)
  PUSHPROTO_FIELD(pushproto::Text, appid, Appid)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(std::shared_ptr<PushMetaInfo>, metaInfo, MetaInfo)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionContainer>
  initWithActionEncryptActionIsRequestPushActionAppidPackageNameTargetMetaInfo(
      QnPushActionType action, bool encryptAction, bool isRequest, pushproto::Binary pushAction, pushproto::Text appid,
      pushproto::Text packageName, std::shared_ptr<Target> target, std::shared_ptr<PushMetaInfo> metaInfo);
  // "QnPushActionContainer(", every field in id order with its label, then ")".
  std::string description() const;
};
