/*
 * Pairs the eleven fields of a delivered message with ids and labels, and builds an instance from
 * separate values. Under code 5 the client reads this structure directly from pushAction, while
 * codes 1 to 4 give it results.
 */
#include "pushproto/QnPushActionSendMessage.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionSendMessage::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  // Ids are local to a structure: packageName is 5 here but 9 in the notification, so visit lines
  // cannot be copied between them unchanged.
  visit(5, "packageName", self.packageName_);
  visit(6, "topic", self.topic_);
  visit(7, "aliasName", self.aliasName_);
  // The message is a nested structure behind a shared pointer, unlike the Text fields around it.
  visit(8, "message", self.message_);
  visit(9, "needAck", self.needAck_);
  visit(10, "params", self.params_);
  visit(11, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionSendMessage)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionSendMessage)

std::shared_ptr<QnPushActionSendMessage>
QnPushActionSendMessage::initWithDebugTargetIdAppIdPackageNameTopicAliasNameMessageNeedAckParamsCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    pushproto::Text packageName, pushproto::Text topic, pushproto::Text aliasName, std::shared_ptr<PushMessage> message,
    bool needAck, pushproto::TextMap params, pushproto::Text category) {
  return pushproto::detail::initStruct<QnPushActionSendMessage>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(packageName), std::move(topic),
      std::move(aliasName), std::move(message), needAck, std::move(params), std::move(category));
}
