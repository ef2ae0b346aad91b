/*
 * Pairs the seven fields of a request to leave a topic with ids and labels, and builds a request
 * from separate values. It is the sending side of code 4; the client reads the matching result
 * under that code.
 */
#include "pushproto/QnPushActionUnSubscription.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionUnSubscription::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  // topic is 5 in the request but 8 in its result, where request, errorCode and reason come first.
  visit(5, "topic", self.topic_);
  visit(6, "packageName", self.packageName_);
  visit(7, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionUnSubscription)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionUnSubscription)

std::shared_ptr<QnPushActionUnSubscription>
QnPushActionUnSubscription::initWithDebugTargetIdAppIdTopicPackageNameCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    pushproto::Text topic, pushproto::Text packageName, pushproto::Text category) {
  // topic, packageName and category share one type, so their order is all that keeps them apart.
  return pushproto::detail::initStruct<QnPushActionUnSubscription>(std::move(debug), std::move(target), std::move(id),
                                                                   std::move(appId), std::move(topic),
                                                                   std::move(packageName), std::move(category));
}
