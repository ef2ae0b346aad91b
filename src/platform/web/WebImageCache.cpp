/*
 * Keeps decoded images in a map and their encoded bytes in files named by a digest of the key,
 * with a second file beside an image that has an expiry. Lookups that may read the disk first drop
 * an expired entry from both places; a file that decodes is then put into the map, so the next
 * lookup is answered from memory. The mutex covers the map alone: file work runs without it, and
 * no method calls another while holding it.
 */
#include "platform/web/WebImageCache.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/SharedInstance.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Files.h"

namespace platform::web {

namespace {

std::string md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  char pair[3];
  // Padding to two digits keeps the name's length fixed: byte 10 gives "0a", and MD5's 16 bytes
  // give 32 characters.
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace

WebImageCache& WebImageCache::shared() {
  // Never destroyed: downloads may finish during exit.
  static auto* cache = base::withResetHook(new WebImageCache, [] {
    WebImageCache::shared().clearMemory();
    WebImageCache::shared().clearDisk();
  });
  return *cache;
}

// Looks at the map alone and does not check the expiry; imageFromCacheForKey does.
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

std::string WebImageCache::defaultCachePathForKey(const std::string& key) const {
  return Files::cachesDirectory() + "/" + kDiskFolderName + "/" + md5Hex(key) + ".png";
}

namespace {
std::string expiryPath(const std::string& imagePath) { return imagePath + ".expires"; }
}  // namespace

bool WebImageCache::dropIfExpired(const std::string& key) {
  const std::string path = defaultCachePathForKey(key);
  base::Result<std::string> stamp = Files::readFile(expiryPath(path));
  // Without a stamp that can be read the entry has no expiry and stays.
  if (!stamp.ok()) return false;
  char* end = nullptr;
  // With a stamp of 100, the entry stays while the clock reads 99 and goes once it reads 100. When
  // no number can be parsed, strtod leaves end at the start of the text.
  const double expiresAt = std::strtod(stamp.value().c_str(), &end);
  // An unreadable stamp is treated as expired: the image is only a copy.
  if (end != stamp.value().c_str() && Clock::current().now().secondsSince1970 < expiresAt) return false;
  removeImageForKey(key);
  removeImageFromDiskForKey(key);
  return true;
}

bool WebImageCache::diskImageExistsWithKey(const std::string& key) {
  if (dropIfExpired(key)) return false;
  return std::filesystem::exists(defaultCachePathForKey(key));
}

std::shared_ptr<const graphics::Image> WebImageCache::imageFromDiskCacheForKey(const std::string& key) {
  if (dropIfExpired(key)) return nullptr;
  const std::string path = defaultCachePathForKey(key);
  base::Result<std::string> bytes = Files::readFile(path);
  if (!bytes.ok()) return nullptr;
  base::Result<graphics::Image> image = graphics::Image::fromData(bytes.value());
  if (!image.ok()) {
    Console::write("WebImageCache: dropping the unreadable file " + path + ": " + image.error().message);
    (void)Files::fileSystem().removeFile(path);
    return nullptr;
  }
  auto decoded = std::make_shared<const graphics::Image>(std::move(image).value());
  storeImage(decoded, key);
  return decoded;
}

std::shared_ptr<const graphics::Image> WebImageCache::imageFromCacheForKey(const std::string& key) {
  // Checked before memory as well, or an image decoded earlier would go on showing after its
  // expiry.
  if (dropIfExpired(key)) return nullptr;
  if (std::shared_ptr<const graphics::Image> image = imageForKey(key)) return image;
  return imageFromDiskCacheForKey(key);
}

bool WebImageCache::storeImageDataToDisk(std::string_view data, const std::string& key,
                                         std::optional<base::Date> expiresAt) {
  const std::string path = defaultCachePathForKey(key);
  // The stamp goes first: an image never outlives its expiry for want of one.
  base::Status stamped = expiresAt
                             ? Files::writeFileAtomically(expiryPath(path), std::to_string(expiresAt->secondsSince1970))
                             : base::Status{};
  // A stamp left by an earlier store of this key must go, or the new image would expire at the old
  // time.
  if (!expiresAt) (void)Files::fileSystem().removeFile(expiryPath(path));
  // If the stamp could not be written, the image is not written either, and the stamp's error is
  // the one logged.
  base::Status written = stamped.ok() ? Files::writeFileAtomically(path, data) : stamped;
  if (!written.ok()) Console::write("WebImageCache: cannot store " + path + ": " + written.error().message);
  return written.ok();
}

// Leaves the copy in memory; dropIfExpired calls removeImageForKey as well to clear both.
void WebImageCache::removeImageFromDiskForKey(const std::string& key) {
  const std::string path = defaultCachePathForKey(key);
  (void)Files::fileSystem().removeFile(path);
  (void)Files::fileSystem().removeFile(expiryPath(path));
}

void WebImageCache::clearDisk() {
  std::error_code ignored;  // a folder that is not there is clear already
  // Takes images and stamps together, as both lie in this folder.
  std::filesystem::remove_all(Files::cachesDirectory() + "/" + kDiskFolderName, ignored);
}

}  // namespace platform::web
