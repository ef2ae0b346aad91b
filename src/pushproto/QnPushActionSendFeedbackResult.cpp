/*
 * Supplies the field list and the factory for the answer to a feedback. No action code stands for
 * it, so readReceivedPushAction does not produce it from a container.
 */
#include "pushproto/QnPushActionSendFeedbackResult.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionSendFeedbackResult::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  // Ids 5 to 7 hold request, errorCode and reason, the same places as in the registration and
  // unsubscription results.
  visit(5, "request", self.request_);
  visit(6, "errorCode", self.errorCode_);
  visit(7, "reason", self.reason_);
  visit(8, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionSendFeedbackResult)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionSendFeedbackResult)

std::shared_ptr<QnPushActionSendFeedbackResult>
QnPushActionSendFeedbackResult::initWithDebugTargetIdAppIdRequestErrorCodeReasonCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    std::shared_ptr<QnPushActionSendFeedback> request, int64_t errorCode, pushproto::Text reason,
    pushproto::Text category) {
  // request is moved in as a shared pointer, so the result shares the feedback object with other
  // holders instead of cloning it.
  return pushproto::detail::initStruct<QnPushActionSendFeedbackResult>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(request), errorCode,
      std::move(reason), std::move(category));
}
