/*
 * Hosts named images in memory and hands out the URLs under which the cloud serves them. Setting,
 * removing and serving an image share one map under mutex_, so a change shows at the next request.
 */
#include "devcloud/GoalEncourageService.h"

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"

namespace devcloud {

// The route's copy of the pointer keeps the service alive even if the caller drops the returned
// one.
std::shared_ptr<GoalEncourageService> GoalEncourageService::install(DevCloud& cloud) {
  auto service = std::make_shared<GoalEncourageService>();
  service->baseUrl_ = cloud.baseUrl();
  cloud.addPrefixRoute("GET", kImagesPrefix, [service](const Request& request) {
    std::lock_guard lock(service->mutex_);
    auto found = service->images_.find(request.path.substr(std::string(kImagesPrefix).size()));
    if (found == service->images_.end()) return Reply::json(404, {{"error", "no such image"}});
    return Reply{200, {}, found->second.bytes, found->second.contentType};
  });
  return service;
}

// Works for a name with no image yet; its URL answers 404 until setImage() is called.
std::string GoalEncourageService::imageUrl(const std::string& name) const { return baseUrl_ + kImagesPrefix + name; }

void GoalEncourageService::setImage(const std::string& name, std::string bytes, std::string contentType) {
  std::lock_guard lock(mutex_);
  images_[name] = Image{std::move(bytes), std::move(contentType)};
}

void GoalEncourageService::removeImage(const std::string& name) {
  std::lock_guard lock(mutex_);
  images_.erase(name);
}

}  // namespace devcloud
