/*
 * Ties the eleven fields of a notification's acknowledgement to their ids, in the same order as
 * the init function takes them.
 */
#include "pushproto/QnPushActionAckNotification.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionAckNotification::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  visit(5, "type", self.type_);
  visit(6, "request", self.request_);
  // Unsetting keeps the last number: after setting 5 and unsetting, errorCode() still answers 5,
  // so check errorCodeIsSet() first.
  visit(7, "errorCode", self.errorCode_);
  visit(8, "reason", self.reason_);
  // The map sits in an optional, so an absent map and an empty one are different values.
  visit(9, "extra", self.extra_);
  visit(10, "packageName", self.packageName_);
  visit(11, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionAckNotification)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionAckNotification)

std::shared_ptr<QnPushActionAckNotification>
QnPushActionAckNotification::initWithDebugTargetIdAppIdTypeRequestErrorCodeReasonExtraPackageNameCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    pushproto::Text type, std::shared_ptr<QnPushActionNotification> request, int64_t errorCode, pushproto::Text reason,
    pushproto::TextMap extra, pushproto::Text packageName, pushproto::Text category) {
  // debug, id, appId and type are all Text, so the compiler cannot notice two of them swapped.
  return pushproto::detail::initStruct<QnPushActionAckNotification>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(type), std::move(request),
      errorCode, std::move(reason), std::move(extra), std::move(packageName), std::move(category));
}
