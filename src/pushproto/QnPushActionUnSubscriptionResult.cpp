/*
 * Supplies the field list and the factory for the answer to a request to leave a topic.
 * readReceivedPushAction reads it from pushAction under code 4 and passes errorCode on unchecked,
 * so the caller must test it for 0.
 */
#include "pushproto/QnPushActionUnSubscriptionResult.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionUnSubscriptionResult::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  // The original request is nested here, so its topic and category exist apart from the result's
  // own fields at ids 8 and 10.
  visit(5, "request", self.request_);
  visit(6, "errorCode", self.errorCode_);
  visit(7, "reason", self.reason_);
  visit(8, "topic", self.topic_);
  visit(9, "packageName", self.packageName_);
  visit(10, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionUnSubscriptionResult)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionUnSubscriptionResult)

std::shared_ptr<QnPushActionUnSubscriptionResult>
QnPushActionUnSubscriptionResult::initWithDebugTargetIdAppIdRequestErrorCodeReasonTopicPackageNameCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    std::shared_ptr<QnPushActionUnSubscription> request, int64_t errorCode, pushproto::Text reason,
    pushproto::Text topic, pushproto::Text packageName, pushproto::Text category) {
  // errorCode is a plain integer and is copied; the other arguments are moved out of the by-value
  // parameters.
  return pushproto::detail::initStruct<QnPushActionUnSubscriptionResult>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(request), errorCode,
      std::move(reason), std::move(topic), std::move(packageName), std::move(category));
}
