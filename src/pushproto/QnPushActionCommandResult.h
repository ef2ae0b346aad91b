#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/QnPushActionCommand.h"
#include "pushproto/Target.h"

// The answer to a command; errorCode 0 is success. Id 11 is unused.
class QnPushActionCommandResult {
  PUSHPROTO_STRUCT(QnPushActionCommandResult)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::Text, cmdName, CmdName)
  PUSHPROTO_FIELD(std::shared_ptr<QnPushActionCommand>, request, Request)
  PUSHPROTO_FIELD(int64_t, errorCode, ErrorCode)
  PUSHPROTO_FIELD(base::thrift::Text, reason, Reason)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::TextList, cmdArgs, CmdArgs)
  PUSHPROTO_FIELD(base::thrift::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionCommandResult> initWithDebugTargetIdAppIdCmdNameRequestErrorCodeReasonPackageNameCmdArgsCategory(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, base::thrift::Text cmdName,
      std::shared_ptr<QnPushActionCommand> request, int64_t errorCode, base::thrift::Text reason,
      base::thrift::Text packageName, base::thrift::TextList cmdArgs, base::thrift::Text category);
  // "QnPushActionCommandResult(", every field in id order with its label, then ")".
  std::string description() const;
};
