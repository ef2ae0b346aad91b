/*
 * Supplies the field list and the factory for a set of named feedback texts. It travels under no
 * action code, and QnPushActionSendFeedbackResult can point back to it.
 */
#include "pushproto/QnPushActionSendFeedback.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void QnPushActionSendFeedback::forEachField(Self& self, Visitor& visit) {
  visit(1, "debug", self.debug_);
  visit(2, "target", self.target_);
  visit(3, "id", self.id_);
  visit(4, "appId", self.appId_);
  // The names and texts share this one map field, so a new kind of feedback needs no new id.
  visit(5, "feedbacks", self.feedbacks_);
  visit(6, "category", self.category_);
}

PUSHPROTO_DEFINE_STRUCT(QnPushActionSendFeedback)
PUSHPROTO_DEFINE_DESCRIPTION(QnPushActionSendFeedback)

std::shared_ptr<QnPushActionSendFeedback> QnPushActionSendFeedback::initWithDebugTargetIdAppIdFeedbacksCategory(
    pushproto::Text debug, std::shared_ptr<Target> target, pushproto::Text id, pushproto::Text appId,
    pushproto::TextMap feedbacks, pushproto::Text category) {
  return pushproto::detail::initStruct<QnPushActionSendFeedback>(
      std::move(debug), std::move(target), std::move(id), std::move(appId), std::move(feedbacks), std::move(category));
}
