#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// A message as the push service delivers it.
class PushMessage {
  PUSHPROTO_STRUCT(PushMessage)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, to, To)
  PUSHPROTO_FIELD(pushproto::Text, id, Id)
  PUSHPROTO_FIELD(pushproto::Text, appId, AppId)
  PUSHPROTO_FIELD(pushproto::Text, payload, Payload)
  PUSHPROTO_FIELD(int64_t, createAt, CreateAt)
  PUSHPROTO_FIELD(int64_t, ttl, Ttl)
  PUSHPROTO_FIELD(pushproto::Text, collapseKey, CollapseKey)
  PUSHPROTO_FIELD(pushproto::Text, packageName, PackageName)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<PushMessage> initWithToIdAppIdPayloadCreateAtTtlCollapseKeyPackageName(
      std::shared_ptr<Target> to, pushproto::Text id, pushproto::Text appId, pushproto::Text payload, int64_t createAt,
      int64_t ttl, pushproto::Text collapseKey, pushproto::Text packageName);
  // "PushMessage(", every field in id order with its label, then ")".
  std::string description() const;
};
