#include "platform/web/WebImageCache.h"

#include "base/SharedInstance.h"

namespace platform::web {

WebImageCache& WebImageCache::shared() {
  // Never destroyed: downloads may finish during exit.
  static auto* cache = base::withResetHook(new WebImageCache, [] { WebImageCache::shared().clearMemory(); });
  return *cache;
}

std::shared_ptr<const graphics::Image> WebImageCache::imageForKey(const std::string& url) const {
  std::lock_guard lock(mutex_);
  auto found = images_.find(url);
  return found == images_.end() ? nullptr : found->second;
}

void WebImageCache::storeImage(std::shared_ptr<const graphics::Image> image, const std::string& url) {
  std::lock_guard lock(mutex_);
  if (image) {
    images_[url] = std::move(image);
  } else {
    images_.erase(url);
  }
}

void WebImageCache::removeImageForKey(const std::string& url) { storeImage(nullptr, url); }

void WebImageCache::clearMemory() {
  std::lock_guard lock(mutex_);
  images_.clear();
}

size_t WebImageCache::imageCount() const {
  std::lock_guard lock(mutex_);
  return images_.size();
}

}  // namespace platform::web
