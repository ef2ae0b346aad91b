#pragma once

#include <memory>

#include "pushproto/PushField.h"

// Meta data of a delivered message, carried in the container. Field 5 is named
// `description`, so this structure has no text form: description() is that
// field's getter.
class PushMetaInfo {
  PUSHPROTO_STRUCT(PushMetaInfo)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(int64_t, messageTs, MessageTs)
  PUSHPROTO_FIELD(pushproto::Text, topic, Topic)
  PUSHPROTO_FIELD(pushproto::Text, title, Title)
  PUSHPROTO_FIELD(pushproto::Text, description, Description)
  PUSHPROTO_FIELD(int32_t, notifyType, NotifyType)
  PUSHPROTO_FIELD(pushproto::Text, url, Url)
  PUSHPROTO_FIELD(int32_t, passThrough, PassThrough)
  PUSHPROTO_FIELD(int32_t, notifyId, NotifyId)
  PUSHPROTO_FIELD(pushproto::TextMap, extra, Extra)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<PushMetaInfo> initWithIdMessageTsTopicTitleDescriptionNotifyTypeUrlPassThroughNotifyIdExtra(
      pushproto::Text id, int64_t messageTs, pushproto::Text topic, pushproto::Text title, pushproto::Text description,
      int32_t notifyType, pushproto::Text url, int32_t passThrough, int32_t notifyId, pushproto::TextMap extra);
};
