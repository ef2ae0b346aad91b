#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionCommand.h"
#include "pushproto/Target.h"

// The answer to a command; errorCode 0 is success. Id 11 is unused.
class QnPushActionCommandResult {
  PUSHPROTO_STRUCT(QnPushActionCommandResult)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(pushproto::Text, cmdName, CmdName)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionCommand>, request, Request)
  PUSHPROTO_FIELD(int64_t, errorCode, ErrorCode)
  PUSHPROTO_FIELD(pushproto::Text, reason, Reason)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(pushproto::TextList, cmdArgs, CmdArgs)
  PUSHPROTO_FIELD(pushproto::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionCommandResult>
  initWithDebugTargetIdAppIdCmdNameRequestErrorCodeReasonPackageNameCmdArgsCategory(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      pushproto::Text cmdName, std::shared_ptr<QnPushActionCommand> request, int64_t errorCode, pushproto::Text reason,
      pushproto::Text packageName, pushproto::TextList cmdArgs, pushproto::Text category);
  // "QnPushActionCommandResult(", every field in id order with its label, then ")".
  std::string description() const;
};
