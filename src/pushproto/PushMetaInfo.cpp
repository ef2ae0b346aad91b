/*
 * Lists the ten meta data fields for the codec templates, builds a filled structure from plain
 * arguments, and supplies the text that stands for a PushMetaInfo.
 */
#include "pushproto/PushMetaInfo.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void PushMetaInfo::forEachField(Self& self, Visitor& visit) {
  visit(1, "id", self.id_);
  visit(2, "messageTs", self.messageTs_);
  visit(3, "topic", self.topic_);
  visit(4, "title", self.title_);
  visit(5, "description", self.description_);
  visit(6, "notifyType", self.notifyType_);
  visit(7, "url", self.url_);
  visit(8, "passThrough", self.passThrough_);
  visit(9, "notifyId", self.notifyId_);
  visit(10, "extra", self.extra_);
}

// A description() text method would clash with the getter of field 5, so the describing macro is
// left out here.
PUSHPROTO_DEFINE_STRUCT(PushMetaInfo)

std::shared_ptr<PushMetaInfo>
PushMetaInfo::initWithIdMessageTsTopicTitleDescriptionNotifyTypeUrlPassThroughNotifyIdExtra(
    pushproto::Text id, int64_t messageTs, pushproto::Text topic, pushproto::Text title, pushproto::Text description,
    int32_t notifyType, pushproto::Text url, int32_t passThrough, int32_t notifyId, pushproto::TextMap extra) {
  return pushproto::detail::initStruct<PushMetaInfo>(std::move(id), messageTs, std::move(topic), std::move(title),
                                                     std::move(description), notifyType, std::move(url), passThrough,
                                                     notifyId, std::move(extra));
}

namespace pushproto::detail {

// Answers the description field alone, without consulting its is-set flag. A present but empty
// text comes back empty; an absent one, never given or since unset, becomes "(null)".
std::string embeddedText(const PushMetaInfo& info) {
  return info.description() ? *info.description() : std::string("(null)");
}

}  // namespace pushproto::detail
