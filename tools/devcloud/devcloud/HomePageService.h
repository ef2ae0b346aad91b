#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/Json.h"

namespace devcloud {

class DevCloud;

// The home screen's background pictures, kept in memory:
//
//   GET /v1/homepage_items.json   w, h (recorded with the request) -> the
//                                 envelope, code 1, data: the list as set
//                                 (an empty array until then)
//   GET /homepage/images/<name>   -> 200 the picture's bytes, or 404
//
// The list needs a live app token in the "apptoken" header (code 0 with the ID
// error object otherwise). Thread-safe.
class HomePageService {
 public:
  static constexpr const char* kItemsPath = "/v1/homepage_items.json";
  static constexpr const char* kImagesPrefix = "/homepage/images/";

  static std::shared_ptr<HomePageService> install(DevCloud& cloud);

  // The data sent as it is: a list of {"id", "bg_img_url", "start_time",
  // "expire_time"}, or anything else a test wants the client to meet.
  void setItems(base::json items);
  base::json items() const;
  // The address the cloud serves `name` under.
  std::string imageUrl(const std::string& name) const;
  // Serves `bytes` under `name` as `contentType`.
  void setImage(const std::string& name, std::string bytes, std::string contentType = "image/png");
  void removeImage(const std::string& name);

 private:
  struct Image {
    std::string bytes;
    std::string contentType;
  };

  std::string baseUrl_;
  mutable std::mutex mutex_;  // guards items_ and images_
  base::json items_ = base::json::array();
  std::map<std::string, Image> images_;
};

}  // namespace devcloud
