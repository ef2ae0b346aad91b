/*
 * Pairs the ten fields of a notification signal with ids and labels, and builds a filled instance
 * from separate values. readReceivedPushAction reads this structure itself under code 9, not a
 * result that wraps it.
 */
#include "pushproto/QnPushActionNotification.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

// Self is deduced, so the same list fits const objects, whose fields a visitor can then only read,
// and mutable ones.
template <class Self, class Visitor>
void QnPushActionNotification::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  visit(5, "type", self.type_);
  visit(6, "requireAck", self.requireAck_);
  visit(7, "payload", self.payload_);
  visit(8, "extra", self.extra_);
  visit(9, "packageName", self.packageName_);
  visit(10, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionNotification)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionNotification)

std::shared_ptr<QnPushActionNotification>
QnPushActionNotification::initWithDebugTargetIdAppIdTypeRequireAckPayloadExtraPackageNameCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    pushproto::Text type, bool requireAck, pushproto::Text payload, pushproto::TextMap extra,
    pushproto::Text packageName, pushproto::Text category) {
  // Arguments go by position, in id order; swapping two Text values such as type and payload would
  // still compile.
  return pushproto::detail::initStruct<QnPushActionNotification>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(type), requireAck,
      std::move(payload), std::move(extra), std::move(packageName), std::move(category));
}
