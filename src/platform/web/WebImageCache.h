#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/graphics/Image.h"

namespace platform::web {

// The shared web image cache: decoded images by address, in memory, for the
// life of the process. Screens show what it holds; WebImageDownloader fills
// it. Every member may be called from any thread.
class WebImageCache {
 public:
  static WebImageCache& shared();

  // The image stored for the address, or null.
  std::shared_ptr<const graphics::Image> imageForKey(const std::string& url) const;
  // Replaces what the address held; a null image removes it.
  void storeImage(std::shared_ptr<const graphics::Image> image, const std::string& url);
  void removeImageForKey(const std::string& url);
  void clearMemory();
  size_t imageCount() const;

 private:
  mutable std::mutex mutex_;  // guards images_
  std::map<std::string, std::shared_ptr<const graphics::Image>> images_;
};

}  // namespace platform::web
