/*
 * Pairs the ten fields of a registration request with ids and labels, and builds a request from
 * separate values. It is the sending side of code 1: under that code the client reads back a
 * QnPushActionRegistrationResult.
 */
#include "pushproto/QnPushActionRegistration.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionRegistration::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  // From here the ids differ from the unregistration's: appVersion is 5 here but 6 there, where
  // regId takes 5.
  visit(5, "appVersion", self.appVersion_);
  visit(6, "packageName", self.packageName_);
  visit(7, "token", self.token_);
  visit(8, "deviceId", self.deviceId_);
  visit(9, "aliasName", self.aliasName_);
  visit(10, "sdkVersion", self.sdkVersion_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionRegistration)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionRegistration)

std::shared_ptr<QnPushActionRegistration>
QnPushActionRegistration::initWithDebugTargetIdAppIdAppVersionPackageNameTokenDeviceIdAliasNameSdkVersion(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    pushproto::Text appVersion, pushproto::Text packageName, pushproto::Text token, pushproto::Text deviceId,
    pushproto::Text aliasName, pushproto::Text sdkVersion) {
  // Apart from target all arguments are Text, so swapping token and deviceId would compile and
  // file each under the other's id.
  return pushproto::detail::initStruct<QnPushActionRegistration>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(appVersion),
      std::move(packageName), std::move(token), std::move(deviceId), std::move(aliasName), std::move(sdkVersion));
}
