#include "pushproto/QnPushActionSendMessage.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionSendMessage::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  visit(5, "packageName", self.packageName_);
  visit(6, "topic", self.topic_);
  visit(7, "aliasName", self.aliasName_);
  visit(8, "message", self.message_);
  visit(9, "needAck", self.needAck_);
  visit(10, "params", self.params_);
  visit(11, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionSendMessage)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionSendMessage)

std::shared_ptr<QnPushActionSendMessage> QnPushActionSendMessage::initWithDebugTargetIdAppIdPackageNameTopicAliasNameMessageNeedAckParamsCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id,
    pushproto::Text appId, pushproto::Text packageName, pushproto::Text topic,
    pushproto::Text aliasName, std::shared_ptr<PushMessage> message, bool needAck,
    pushproto::TextMap params, pushproto::Text category) {
  auto s = std::make_shared<QnPushActionSendMessage>();
  s->setDebug(std::move(debug));
  s->setTarget(std::move(target));
  s->setId(std::move(id));
  s->setAppId(std::move(appId));
  s->setPackageName(std::move(packageName));
  s->setTopic(std::move(topic));
  s->setAliasName(std::move(aliasName));
  s->setMessage(std::move(message));
  s->setNeedAck(needAck);
  s->setParams(std::move(params));
  s->setCategory(std::move(category));
  return s;
}
