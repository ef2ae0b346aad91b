/*
 * Supplies the field list and the factory for the answer to an unregistration.
 * readReceivedPushAction picks it for code 2 and does not look at errorCode, so a refusal also
 * arrives as a successful read.
 */
#include "pushproto/QnPushActionUnRegistrationResult.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionUnRegistrationResult::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  visit(5, "request", self.request_);
  visit(6, "errorCode", self.errorCode_);
  visit(7, "reason", self.reason_);
  // packageName follows reason directly at id 8; in the registration result regId and regSecret
  // come between them and push it to 10.
  visit(8, "packageName", self.packageName_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionUnRegistrationResult)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionUnRegistrationResult)

std::shared_ptr<QnPushActionUnRegistrationResult>
QnPushActionUnRegistrationResult::initWithDebugTargetIdAppIdRequestErrorCodeReasonPackageName(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    std::shared_ptr<QnPushActionUnRegistration> request, int64_t errorCode, pushproto::Text reason,
    pushproto::Text packageName) {
  return pushproto::detail::initStruct<QnPushActionUnRegistrationResult>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(request), errorCode,
      std::move(reason), std::move(packageName));
}
