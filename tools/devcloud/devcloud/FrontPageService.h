#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/Json.h"

namespace devcloud {

class DevCloud;

// The campaigns shown over the application's launch, kept in memory:
//
//   GET /v1/frontpage_items.json   w, h (recorded only) -> the envelope,
//                                  code 1, data [{"id", "bg_img_url",
//                                  "start_time", "expire_time"}] in id order
//                                  (times in seconds since 1970)
//   GET /v1/frontpage_images/<id>  -> 200 the campaign's image bytes, or 404
//
// No token is needed: the launch asks before anyone signs in. Replies are
// settable per test through the cloud's handlers. Thread-safe.
class FrontPageService {
 public:
  static constexpr const char* kItemsPath = "/v1/frontpage_items.json";
  static constexpr const char* kImagesPrefix = "/v1/frontpage_images/";

  // The items name their images by the cloud's base address.
  static std::shared_ptr<FrontPageService> install(DevCloud& cloud);

  // Adds or replaces campaign `id`; `image` is served as `contentType`.
  void publish(const std::string& id, int64_t startTime, int64_t expireTime, std::string image,
               std::string contentType = "image/png");
  void withdraw(const std::string& id);
  // The items list as sent.
  base::json items() const;

 private:
  struct Campaign {
    int64_t startTime = 0;
    int64_t expireTime = 0;
    std::string image;
    std::string contentType;
  };

  std::string baseUrl_;
  mutable std::mutex mutex_;  // guards campaigns_
  std::map<std::string, Campaign> campaigns_;
};

}  // namespace devcloud
