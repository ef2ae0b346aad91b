#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// A named command with text arguments (action code 10). Id 8 is unused.
class QnPushActionCommand {
  PUSHPROTO_STRUCT(QnPushActionCommand)
  PUSHPROTO_FIELD(pushproto::Text, debug, Debug)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, target, Target)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(pushproto::Text, cmdName, CmdName)
  PUSHPROTO_FIELD(pushproto::TextList, cmdArgs, CmdArgs)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)
  PUSHPROTO_FIELD(pushproto::Text, category, Category)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<QnPushActionCommand> initWithDebugTargetIdAppIdCmdNameCmdArgsPackageNameCategory(
      pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
      pushproto::Text cmdName, pushproto::TextList cmdArgs, pushproto::Text packageName, pushproto::Text category);
  // "QnPushActionCommand(", every field in id order with its label, then ")".
  std::string description() const;
};
