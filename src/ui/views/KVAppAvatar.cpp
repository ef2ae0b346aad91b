/*
 * Chooses one picture for the current user's avatar by trying the sources in turn and returning at
 * the first that settles it. A saved path that is empty or does not load falls through to the
 * address, and the web loader is reached only when there is an address and its picture is not in
 * the disk cache.
 */
#include "ui/views/KVAppAvatar.h"

#include "foundation/KVUserInfo.h"
#include "foundation/ProfileGender.h"
#include "platform/Console.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/web/ImageViewLoader.h"
#include "platform/web/WebImageCache.h"

void KVAppAvatar::setImageViewAvatar(const std::shared_ptr<platform::ui::ImageView>& imageView) {
  if (!imageView) return;
  const auto user = KVUserInfo::defaultUserInfo();
  const std::string localPath = user->getUserIcon();
  platform::Console::write(localPath);
  if (!localPath.empty()) {
    if (auto local = platform::graphics::ImageCatalog::contentsOfFile(localPath)) {
      imageView->setImage(local);
      return;
    }
  }
  auto placeholder = platform::graphics::ImageCatalog::shared().named(
      foundation::avatarGenderFromProfileGender(user->getUserGender()) != 0 ? "personal information_man"
                                                                            : "personal information_woman",
      platform::ui::Screen::main().scale());
  const std::string url = user->getUserIconURL();
  if (url.empty()) {
    imageView->setImage(placeholder);
    return;
  }
  auto& cache = platform::web::WebImageCache::shared();
  // The store is searched by the key derived from the address, and a hit skips the loader.
  if (auto stored = cache.imageFromDiskCacheForKey(platform::web::WebImageCache::cacheKeyForURL(url))) {
    imageView->setImage(stored);
    return;
  }
  platform::web::setImageWithURL(imageView, url, placeholder);
}
