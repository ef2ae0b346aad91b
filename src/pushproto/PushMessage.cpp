/*
 * Lists the eight message fields once, each with its id and label, so the codec templates can
 * read, write, archive and describe a PushMessage from a single table.
 */
#include "pushproto/PushMessage.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void PushMessage::forEachField(Self& self, Visitor& visit) {
  visit(1, "to", self.to_);
  visit(2, "id", self.id_);
  visit(3, "appId", self.appId_);
  visit(4, "payload", self.payload_);
  visit(5, "createAt", self.createAt_);
  // A fresh ttl answers 0 with its flag clear, so only ttlIsSet() tells that from a 0 that was
  // set.
  visit(6, "ttl", self.ttl_);
  visit(7, "collapseKey", self.collapseKey_);
  visit(8, "packageName", self.packageName_);
}

PUSHPROTO_DEFINE_STRUCT(PushMessage)
PUSHPROTO_DEFINE_DESCRIPTION(PushMessage)

std::shared_ptr<PushMessage> PushMessage::initWithToIdAppIdPayloadCreateAtTtlCollapseKeyPackageName(
    std::shared_ptr<Target> to, pushproto::Text id, pushproto::Text appId, pushproto::Text payload, int64_t createAt,
    int64_t ttl, pushproto::Text collapseKey, pushproto::Text packageName) {
  // createAt and ttl share a type, so swapping them here would still compile.
  return pushproto::detail::initStruct<PushMessage>(std::move(to), std::move(id), std::move(appId), std::move(payload),
                                                    createAt, ttl, std::move(collapseKey), std::move(packageName));
}
