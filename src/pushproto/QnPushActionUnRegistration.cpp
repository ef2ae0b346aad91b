/*
 * Pairs the ten fields of an unregistration request with ids and labels, and builds a request from
 * separate values. It is the sending side of code 2, which is answered by a
 * QnPushActionUnRegistrationResult.
 */
#include "pushproto/QnPushActionUnRegistration.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionUnRegistration::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  // regId takes id 5 and moves the shared fields up by one: token is 8 here but 7 in the
  // registration, and aliasName is 10 instead of 9.
  visit(5, "regId", self.regId_);
  visit(6, "appVersion", self.appVersion_);
  visit(7, "packageName", self.packageName_);
  visit(8, "token", self.token_);
  visit(9, "deviceId", self.deviceId_);
  visit(10, "aliasName", self.aliasName_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionUnRegistration)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionUnRegistration)

std::shared_ptr<QnPushActionUnRegistration>
QnPushActionUnRegistration::initWithDebugTargetIdAppIdRegIdAppVersionPackageNameTokenDeviceIdAliasName(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    pushproto::Text regId, pushproto::Text appVersion, pushproto::Text packageName, pushproto::Text token,
    pushproto::Text deviceId, pushproto::Text aliasName) {
  // regId goes in fifth, before appVersion, matching the list above and not the registration's
  // argument order.
  return pushproto::detail::initStruct<QnPushActionUnRegistration>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(regId), std::move(appVersion),
      std::move(packageName), std::move(token), std::move(deviceId), std::move(aliasName));
}
