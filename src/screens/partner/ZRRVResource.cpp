/*
 * Looks up the module's texts and images. Image files are searched in a bundle folder that can be
 * replaced at run time; when no file is found or decoded, a catalog answers instead. Texts go by
 * table and bundle name and ignore the replaced folder.
 */
#include "screens/partner/ZRRVResource.h"

#include <filesystem>
#include <mutex>

#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Screen.h"

namespace {

struct BundleFolder {
  std::mutex mutex;  // guards path
  std::string path;
};

// Made on first use and never freed; the reset hook clears the replaced path.
BundleFolder& bundleFolder() {
  static auto* folder = base::withResetHook(new BundleFolder, [] { ZRRVResource::setBundlePath({}); });
  return *folder;
}

}  // namespace

// An empty path stands for the default folder. The result is copied while the lock is held.
std::string ZRRVResource::bundlePath() {
  BundleFolder& folder = bundleFolder();
  std::lock_guard lock(folder.mutex);
  if (!folder.path.empty()) return folder.path;
  return platform::Files::bundleResourceDirectory() + "/" + kBundleName + ".bundle";
}

void ZRRVResource::setBundlePath(std::string path) {
  BundleFolder& folder = bundleFolder();
  std::lock_guard lock(folder.mutex);
  folder.path = std::move(path);
}

std::string ZRRVResource::localizedString(const std::string& key) {
  return base::localized(key, ZRRVResource::kStringsTable, ZRRVResource::kBundleName);
}

std::shared_ptr<const platform::graphics::Image> ZRRVResource::imageNamed(const std::string& name) {
  const std::string path = NSStringZRRV::imageFilePathWithImageName(name);
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    double scale = 1;
    if (path.find("@2x.") != std::string::npos) scale = 2;
    if (path.find("@3x.") != std::string::npos) scale = 3;
    auto bytes = platform::Files::readFile(path);
    if (bytes.ok()) {
      auto image = platform::graphics::Image::fromData(bytes.value(), scale);
      if (image.ok()) return std::make_shared<const platform::graphics::Image>(std::move(image.value()));
    }
  }
  // No artwork yet: the catalog's placeholder over the bundle's own lists.
  static auto* catalog =
      new platform::graphics::ImageCatalog(platform::Files::bundleResourceDirectory() + "/" + kBundleName + ".bundle");
  // The catalog is built once over the default folder, so setBundlePath does not move it.
  return catalog->named(name, platform::ui::Screen::main().scale());
}

std::string NSStringZRRV::imageFilePathWithImageName(const std::string& name) {
  const std::string base = ZRRVResource::bundlePath() + "/" + name;
  std::error_code ec;
  if (std::filesystem::is_regular_file(base, ec)) return base;
  std::string path;
  for (const char* suffix : {".png", ".jpg", "@2x.png", "@2x.jpg", "@3x.png", "@3x.jpg"}) {
    path = base + suffix;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return path;
}
