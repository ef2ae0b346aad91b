#pragma once

#include <memory>
#include <string>

#include "pushproto/PushField.h"
#include "pushproto/Target.h"

// A message as the push service delivers it.
class PushMessage {
  PUSHPROTO_STRUCT(PushMessage)
  PUSHPROTO_FIELD(std::shared_ptr<Target>, to, To)
  PUSHPROTO_FIELD(base::thrift::Text, id, Id)
  PUSHPROTO_FIELD(base::thrift::Text, appId, AppId)
  PUSHPROTO_FIELD(base::thrift::Text, payload, Payload)
  PUSHPROTO_FIELD(int64_t, createAt, CreateAt)
  PUSHPROTO_FIELD(int64_t, ttl, Ttl)
  PUSHPROTO_FIELD(base::thrift::Text, collapseKey, CollapseKey)
  PUSHPROTO_FIELD(base::thrift::Text, packageName, PackageName)

 public:
  // Stores every argument and sets every flag, also for an absent one.
  static std::shared_ptr<PushMessage> initWithToIdAppIdPayloadCreateAtTtlCollapseKeyPackageName(
      std::shared_ptr<Target> to, base::thrift::Text id, base::thrift::Text appId,
      base::thrift::Text payload, int64_t createAt, int64_t ttl, base::thrift::Text collapseKey,
      base::thrift::Text packageName);
  // "PushMessage(", every field in id order with its label, then ")".
  std::string description() const;
};
