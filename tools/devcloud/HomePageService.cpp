/*
 * Serves a home page list, set as ready-made JSON, and the images it can point to. The list needs
 * a valid app token while the images are served without one. Items and images are independent, so
 * a caller wanting both sets the images and puts their imageUrl() into the items.
 */
#include "devcloud/HomePageService.h"

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"

namespace devcloud {

std::shared_ptr<HomePageService> HomePageService::install(DevCloud& cloud) {
  auto service = std::make_shared<HomePageService>();
  // Copied once, so the cloud's base URL must be settled before install().
  service->baseUrl_ = cloud.baseUrl();
  cloud.addRoute("GET", kItemsPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    // The refusal is already a complete reply and goes out unchanged.
    if (!check.ok()) return check.refusal;
    return envelopeReply(1, "ok", service->items());
  });
  cloud.addPrefixRoute("GET", kImagesPrefix, [service](const Request& request) {
    std::lock_guard lock(service->mutex_);
    auto found = service->images_.find(request.path.substr(std::string(kImagesPrefix).size()));
    if (found == service->images_.end()) return Reply::json(404, {{"error", "no such image"}});
    return Reply{200, {}, found->second.bytes, found->second.contentType};
  });
  return service;
}

void HomePageService::setItems(base::json items) {
  std::lock_guard lock(mutex_);
  items_ = std::move(items);
}

// Returns a copy, so the reply is built without holding the lock.
base::json HomePageService::items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

std::string HomePageService::imageUrl(const std::string& name) const { return baseUrl_ + kImagesPrefix + name; }

void HomePageService::setImage(const std::string& name, std::string bytes, std::string contentType) {
  std::lock_guard lock(mutex_);
  images_[name] = Image{std::move(bytes), std::move(contentType)};
}

void HomePageService::removeImage(const std::string& name) {
  std::lock_guard lock(mutex_);
  images_.erase(name);
}

}  // namespace devcloud
