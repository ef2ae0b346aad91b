/*
 * Pairs the nine fields of a presence report with ids and labels, and builds a report from
 * separate values. QnPushActionType has no code for it, so readerFor never chooses it for an
 * incoming container.
 */
#include "pushproto/QnPushActionPresence.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionPresence::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  visit(5, "appVersion", self.appVersion_);
  visit(6, "sdkVersion", self.sdkVersion_);
  visit(7, "params", self.params_);
  // Here isOnline comes before from; the factory takes its arguments in this same order.
  visit(8, "isOnline", self.isOnline_);
  visit(9, "from", self.from_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionPresence)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionPresence)

std::shared_ptr<QnPushActionPresence>
QnPushActionPresence::initWithDebugTargetIdAppIdAppVersionSdkVersionParamsIsOnlineFrom(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    pushproto::Text appVersion, pushproto::Text sdkVersion, pushproto::TextMap params, bool isOnline,
    pushproto::Text from) {
  // target is a shared pointer, so the report refers to the caller's Target object, and later
  // changes to that object show in both.
  return pushproto::detail::initStruct<QnPushActionPresence>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(appVersion),
      std::move(sdkVersion), std::move(params), isOnline, std::move(from));
}
