/*
 * Describes a command to the codec templates as eight fields under ids 1 to 9, and builds one from
 * its arguments.
 */
#include "pushproto/QnPushActionCommand.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionCommand::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  visit(5, "cmdName", self.cmdName_);
  visit(6, "cmdArgs", self.cmdArgs_);
  visit(7, "packageName", self.packageName_);
  // The eighth entry carries id 9. The binary protocol identifies fields by id, so closing the gap
  // would make peers that expect 9 miss the category.
  visit(9, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionCommand)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionCommand)

std::shared_ptr<QnPushActionCommand> QnPushActionCommand::initWithDebugTargetIdAppIdCmdNameCmdArgsPackageNameCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    pushproto::Text cmdName, pushproto::TextList cmdArgs, pushproto::Text packageName, pushproto::Text category) {
  // target is handed over as a shared pointer: a caller that keeps its own pointer shares the same
  // Target, and later changes through it show here.
  return pushproto::detail::initStruct<QnPushActionCommand>(std::move(debug), std::move(target), std::move(id),
                                                            std::move(appId), std::move(cmdName), std::move(cmdArgs),
                                                            std::move(packageName), std::move(category));
}
