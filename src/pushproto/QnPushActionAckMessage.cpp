/*
 * Holds the field list and the filling init function of the message acknowledgement. Ids run from
 * 1 to 10 without a gap, in the order of the init arguments, so a new field needs its place in
 * both.
 */
#include "pushproto/QnPushActionAckMessage.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

// Self is deduced, so a const structure being written and a mutable one being read can go through
// the same list.
template <class Self, class Visitor>
void QnPushActionAckMessage::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  visit(5, "messageTs", self.messageTs_);
  visit(6, "topic", self.topic_);
  visit(7, "aliasName", self.aliasName_);
  // A whole structure nested in this one; its levels count towards kMaxNestingDepth when the bytes
  // come through readBinary.
  visit(8, "request", self.request_);
  visit(9, "packageName", self.packageName_);
  visit(10, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionAckMessage)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionAckMessage)

std::shared_ptr<QnPushActionAckMessage>
QnPushActionAckMessage::initWithDebugTargetIdAppIdMessageTsTopicAliasNameRequestPackageNameCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId, int64_t messageTs,
    pushproto::Text topic, pushproto::Text aliasName, std::shared_ptr<QnPushActionSendMessage> request,
    pushproto::Text packageName, pushproto::Text category) {
  return pushproto::detail::initStruct<QnPushActionAckMessage>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), messageTs, std::move(topic),
      std::move(aliasName), std::move(request), std::move(packageName), std::move(category));
}
