/*
 * Lists the five fields of a push address once, with wire id and name, so that the shared codec
 * can read, write, archive and print them from that single list.
 */
#include "pushproto/Target.h"

#include <utility>

#include "pushproto/detail/StructCodec.h"

template <class Self, class Visitor>
void Target::forEachField(Self& self, Visitor& visit) {
  visit(1, "channelId", self.channelId_);
  visit(2, "userId", self.userId_);
  visit(3, "server", self.server_);
  visit(4, "resource", self.resource_);
  visit(5, "isPreview", self.isPreview_);
}

PUSHPROTO_DEFINE_STRUCT(Target)
PUSHPROTO_DEFINE_DESCRIPTION(Target)

std::shared_ptr<Target> Target::initWithChannelIdUserIdServerResourceIsPreview(
    int64_t channelId, pushproto::Text userId, pushproto::Text server, pushproto::Text resource, bool isPreview) {
  // Arguments are paired with fields by position and exact type, so their order must follow the
  // ids above.
  return pushproto::detail::initStruct<Target>(channelId, std::move(userId), std::move(server), std::move(resource),
                                               isPreview);
}
