#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"

// The address of a party on the push service's long connection.
class Target {
  PUSHPROTO_STRUCT(Target)
  PUSHPROTO_FIELD(int64_t, channelId, ChannelId)
  PUSHPROTO_FIELD(pushproto::Text, userId, UserId)
  PUSHPROTO_FIELD(pushproto::Text, server, Server)
  PUSHPROTO_FIELD(pushproto::Text, resource, Resource)
  PUSHPROTO_FIELD(bool, isPreview, IsPreview)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<Target> initWithChannelIdUserIdServerResourceIsPreview(
      int64_t channelId, pushproto::Text userId, pushproto::Text server, pushproto::Text resource, bool isPreview);
  // "Target(", every field in id order with its label, then ")".
  std::string description() const;
};
