/*
 * Serves front page campaigns and their images from memory. Code that holds the service publishes
 * or withdraws campaigns while routes read the same map, so mutex_ guards both sides. A listing
 * gives each campaign an image URL that leads back to the image route here.
 */
#include "devcloud/FrontPageService.h"

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"

namespace devcloud {

std::shared_ptr<FrontPageService> FrontPageService::install(DevCloud& cloud) {
  auto service = std::make_shared<FrontPageService>();
  service->baseUrl_ = cloud.baseUrl();
  // items() takes mutex_ itself, so this handler must not hold it.
  cloud.addRoute("GET", kItemsPath, [service](const Request&) { return envelopeReply(1, "ok", service->items()); });
  cloud.addPrefixRoute("GET", kImagesPrefix, [service](const Request& request) {
    std::lock_guard lock(service->mutex_);
    // The rest of the path is the campaign id, the same text items() puts after the prefix.
    auto found = service->campaigns_.find(request.path.substr(std::string(kImagesPrefix).size()));
    if (found == service->campaigns_.end()) return Reply::json(404, {{"error", "no such image"}});
    return Reply{200, {}, found->second.image, found->second.contentType};
  });
  return service;
}

void FrontPageService::publish(const std::string& id, int64_t startTime, int64_t expireTime, std::string image,
                               std::string contentType) {
  std::lock_guard lock(mutex_);
  campaigns_[id] = Campaign{startTime, expireTime, std::move(image), std::move(contentType)};
}

void FrontPageService::withdraw(const std::string& id) {
  std::lock_guard lock(mutex_);
  campaigns_.erase(id);
}

// Start and expire times are passed on without comparing them to the clock, so expired campaigns
// are listed too.
base::json FrontPageService::items() const {
  std::lock_guard lock(mutex_);
  base::json list = base::json::array();
  for (const auto& [id, campaign] : campaigns_) {
    list.push_back({{"id", id},
                    {"bg_img_url", baseUrl_ + kImagesPrefix + id},
                    {"start_time", campaign.startTime},
                    {"expire_time", campaign.expireTime}});
  }
  return list;
}

}  // namespace devcloud
