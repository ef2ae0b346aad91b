#include "cloud/account/ZRSocialShareHandler.h"

#include "base/Format.h"
#include "base/SharedInstance.h"

namespace {

// Filled by registration: the social layer above registers its hub.
base::SharedInstance<ZRSocialShareHandler>& registry() {
  static auto* hub = new base::SharedInstance<ZRSocialShareHandler>(nullptr);
  return *hub;
}

}  // namespace

std::string ZRAuthItem::description() const {
  // The platform's response object is opaque here: told by its presence.
  return base::stringWithFormat("thirdToken:%@\nthirdId:%@\nrawObject:%@", thirdToken, thirdId,
                                rawObject ? base::stringWithFormat("<object %p>", rawObject.get()) : "(null)");
}

ZRSocialShareHandler::~ZRSocialShareHandler() = default;

std::shared_ptr<ZRSocialShareHandler> ZRSocialShareHandler::sharedInstance() { return registry().get(); }

void ZRSocialShareHandler::registerSharedInstance(std::shared_ptr<ZRSocialShareHandler> hub) {
  registry().set(std::move(hub));
}
