/*
 * Supplies the field list and the factory for the answer to a registration. readReceivedPushAction
 * reads this structure from pushAction when the container's code is 1.
 */
#include "pushproto/QnPushActionRegistrationResult.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionRegistrationResult::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  // The visitor gets a shared pointer to the original registration here and an int64_t next, so it
  // must accept these types besides Text.
  visit(5, "request", self.request_);
  visit(6, "errorCode", self.errorCode_);
  visit(7, "reason", self.reason_);
  visit(8, "regId", self.regId_);
  visit(9, "regSecret", self.regSecret_);
  visit(10, "packageName", self.packageName_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionRegistrationResult)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionRegistrationResult)

std::shared_ptr<QnPushActionRegistrationResult>
QnPushActionRegistrationResult::initWithDebugTargetIdAppIdRequestErrorCodeReasonRegIdRegSecretPackageName(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    std::shared_ptr<QnPushActionRegistration> request, int64_t errorCode, pushproto::Text reason, pushproto::Text regId,
    pushproto::Text regSecret, pushproto::Text packageName) {
  // The order must follow the ids: reason, regId, regSecret and packageName are all Text, and the
  // compiler would not notice a swap among them.
  return pushproto::detail::initStruct<QnPushActionRegistrationResult>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(request), errorCode,
      std::move(reason), std::move(regId), std::move(regSecret), std::move(packageName));
}
