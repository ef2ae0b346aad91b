#include "cloud/account/ZRSocialShareHandler.h"

#include <mutex>

namespace {

struct Registry {
  std::mutex mutex;  // guards hub
  std::shared_ptr<ZRSocialShareHandler> hub;
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

ZRSocialShareHandler::~ZRSocialShareHandler() = default;

std::shared_ptr<ZRSocialShareHandler> ZRSocialShareHandler::sharedInstance() {
  std::lock_guard<std::mutex> lock(registry().mutex);
  return registry().hub;
}

void ZRSocialShareHandler::registerSharedInstance(std::shared_ptr<ZRSocialShareHandler> hub) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().hub = std::move(hub);
}
