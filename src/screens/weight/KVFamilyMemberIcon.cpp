#include "screens/weight/KVFamilyMemberIcon.h"

#include <algorithm>
#include <cctype>

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/web/ImageViewLoader.h"
#include "platform/web/WebImageCache.h"

void KVFamilyMemberIcon::setFamilyMemberIconImageViewMemberIconUrlMemberGender(
    const std::shared_ptr<platform::ui::ImageView>& view, const std::string& url, int64_t gender) {
  setMemberPhoto(view, url, gender == 0 ? kWomanPlaceholder : kManPlaceholder);
}

void KVFamilyMemberIcon::setMemberPhoto(const std::shared_ptr<platform::ui::ImageView>& view, const std::string& url,
                                        const char* placeholderName) {
  if (!view) return;
  auto placeholder =
      platform::graphics::ImageCatalog::shared().named(placeholderName, platform::ui::Screen::main().scale());
  if (!isLoadableAddress(url)) {
    view->setImage(placeholder);
    return;
  }
  auto& cache = platform::web::WebImageCache::shared();
  if (auto stored = cache.imageFromDiskCacheForKey(platform::web::WebImageCache::cacheKeyForURL(url))) {
    view->setImage(stored);
    return;
  }
  platform::web::setImageWithURL(view, url, placeholder);
}

bool KVFamilyMemberIcon::isLoadableAddress(const std::string& url) {
  std::string scheme = url.substr(0, url.find("://"));
  if (scheme.size() == url.size()) return false;
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return (scheme == "http" || scheme == "https") && url.size() > scheme.size() + 3;
}
