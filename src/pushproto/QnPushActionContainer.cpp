/*
 * Lists the envelope's fields for the codec templates. The action travels as bytes serialised
 * beforehand, while target and metaInfo are nested as structures.
 */
#include "pushproto/QnPushActionContainer.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionContainer::forEachField(Self& self, Visitor& visit) {
  visit(1, "action", self.action_);
  // Only a flag: setting it leaves the bytes in pushAction as they are.
  visit(2, "encryptAction", self.encryptAction_);
  visit(3, "isRequest", self.isRequest_);
  // Plain bytes to this structure, so reading the container does not parse them. The action inside
  // needs a read of its own, with its own nesting limit.
  visit(4, "pushAction", self.pushAction_);
  visit(5, "appid", self.appid_);
  visit(6, "packageName", self.packageName_);
  visit(7, "target", self.target_);
  visit(8, "metaInfo", self.metaInfo_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionContainer)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionContainer)

std::shared_ptr<QnPushActionContainer>
QnPushActionContainer::initWithActionEncryptActionIsRequestPushActionAppidPackageNameTargetMetaInfo(
    QnPushActionType action, bool encryptAction, bool isRequest, pushproto::Binary pushAction, pushproto::Text appid,
    pushproto::Text packageName, std::shared_ptr<Target> target, std::shared_ptr<PushMetaInfo> metaInfo) {
  // encryptAction and isRequest are neighbours of type bool, so a swap would compile unnoticed.
  return pushproto::detail::initStruct<QnPushActionContainer>(action, encryptAction, isRequest, std::move(pushAction),
                                                              std::move(appid), std::move(packageName),
                                                              std::move(target), std::move(metaInfo));
}
