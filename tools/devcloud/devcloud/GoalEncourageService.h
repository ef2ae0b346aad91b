#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace devcloud {

class DevCloud;

// The goal-reached comparison pictures that the goal-encourage setting's rows
// name in their "pictures" lists, kept in memory:
//
//   GET /goalencourage/images/<name>   -> 200 the picture's bytes, or 404
//
// Thread-safe.
class GoalEncourageService {
 public:
  static constexpr const char* kImagesPrefix = "/goalencourage/images/";

  static std::shared_ptr<GoalEncourageService> install(DevCloud& cloud);

  // The address the cloud serves `name` under, for a row's picture "url".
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
  mutable std::mutex mutex_;  // guards images_
  std::map<std::string, Image> images_;
};

}  // namespace devcloud
