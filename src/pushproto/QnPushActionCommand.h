#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// A named command with text arguments (action code 10). Id 8 is unused.
class QnPushActionCommand {
  PUSHPROTO_STRUCT(QnPushActionCommand)
  PUSHPROTO_FIELD(base::thrift::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::Text, cmdName, CmdName)
  PUSHPROTO_FIELD(base::thrift::TextList, cmdArgs, CmdArgs)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)
  PUSHPROTO_FIELD(base::thrift::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionCommand> initWithDebugTargetIdAppIdCmdNameCmdArgsPackageNameCategory(
      base::thrift::Text debug, std::shared_ptr<Target> target, base::thrift::Text id,
      base::thrift::Text appId, base::thrift::Text cmdName, base::thrift::TextList cmdArgs,
      base::thrift::Text packageName, base::thrift::Text category);
  // "QnPushActionCommand(", every field in id order with its label, then ")".
  std::string description() const;
};
