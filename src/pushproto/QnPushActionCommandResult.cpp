/*
 * Pairs the eleven fields of a command's answer with their ids; the answer can carry the command
 * itself in request, beside the outcome.
 */
#include "pushproto/QnPushActionCommandResult.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionCommandResult::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  visit(5, "cmdName", self.cmdName_);
  visit(6, "request", self.request_);
  // A newly read answer that lacked this field also gives errorCode() 0, so errorCodeIsSet() is
  // needed to tell success from no code at all.
  visit(7, "errorCode", self.errorCode_);
  visit(8, "reason", self.reason_);
  visit(9, "packageName", self.packageName_);
  // The same label has id 6 in QnPushActionCommand; an id holds only within its own structure.
  visit(10, "cmdArgs", self.cmdArgs_);
  // Eleventh in the list but id 12, so the position of an init argument does not give its id.
  visit(12, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionCommandResult)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionCommandResult)

std::shared_ptr<QnPushActionCommandResult>
QnPushActionCommandResult::initWithDebugTargetIdAppIdCmdNameRequestErrorCodeReasonPackageNameCmdArgsCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    pushproto::Text cmdName, std::shared_ptr<QnPushActionCommand> request, int64_t errorCode, pushproto::Text reason,
    pushproto::Text packageName, pushproto::TextList cmdArgs, pushproto::Text category) {
  return pushproto::detail::initStruct<QnPushActionCommandResult>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(cmdName), std::move(request),
      errorCode, std::move(reason), std::move(packageName), std::move(cmdArgs), std::move(category));
}
