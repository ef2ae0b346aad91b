#include "cloud/account/ZRSocialShareHandler.h"

#include "base/SharedInstance.h"

namespace {

// Filled by registration: the social layer above registers its hub.
base::SharedInstance<ZRSocialShareHandler>& registry() {
  static auto* hub = new base::SharedInstance<ZRSocialShareHandler>(nullptr);
  return *hub;
}

}  // namespace

ZRSocialShareHandler::~ZRSocialShareHandler() = default;

std::shared_ptr<ZRSocialShareHandler> ZRSocialShareHandler::sharedInstance() {
  return registry().get();
}

void ZRSocialShareHandler::registerSharedInstance(std::shared_ptr<ZRSocialShareHandler> hub) {
  registry().set(std::move(hub));
}
