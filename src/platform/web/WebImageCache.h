#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/Date.h"
#include "platform/graphics/Image.h"

namespace platform::web {

// The shared web image cache: decoded images by address, in memory for the
// life of the process and as the downloaded bytes (PNG or JPEG) in a disk store under the caches
// folder, so a later launch finds them. Screens show what it holds;
// WebImageDownloader fills it. Every member may be called from any thread.
//
// Disk failure policy: the disk store only repeats what the server holds, so
// a failed write is logged and dropped (the next launch downloads again), and
// an unreadable or undecodable file counts as a miss and is removed.
class WebImageCache {
 public:
  // The folder under Files::cachesDirectory() that holds the disk store.
  static constexpr const char* kDiskFolderName = "WebImageCache";

  static WebImageCache& shared();

  // The key the cache files an address under.
  static std::string cacheKeyForURL(const std::string& url) { return url; }

  // The image stored for the address, or null.
  std::shared_ptr<const graphics::Image> imageForKey(const std::string& url) const;
  // Replaces what the address held; a null image removes it.
  void storeImage(std::shared_ptr<const graphics::Image> image, const std::string& url);
  void removeImageForKey(const std::string& url);
  void clearMemory();
  size_t imageCount() const;

  // Disk store. The file of a key: the folder plus the key's MD5 in lower-case
  // hex with ".png" (whatever the format inside: files are decoded by their
  // first bytes); the folder is read from Files at each call, so it follows
  // the root a test chooses.
  std::string defaultCachePathForKey(const std::string& key) const;
  // The image the disk store holds for the key, also kept in memory; null
  // when it holds none.
  std::shared_ptr<const graphics::Image> imageFromDiskCacheForKey(const std::string& key);
  // Memory first, then the disk store.
  std::shared_ptr<const graphics::Image> imageFromCacheForKey(const std::string& key);
  // Writes the encoded image (PNG or JPEG bytes) for the key; false when the
  // write failed. With `expiresAt` (seconds since 1970, the clock's time) the
  // entry counts as a miss from that instant on and is removed (memory and
  // disk) when next asked for; without it the entry keeps no expiry.
  bool storeImageDataToDisk(std::string_view data, const std::string& key,
                            std::optional<base::Date> expiresAt = std::nullopt);
  // Whether the disk store holds an entry for the key that has not expired.
  bool diskImageExistsWithKey(const std::string& key);
  void removeImageFromDiskForKey(const std::string& key);
  // Removes the disk store's folder (the shared cache does so between tests).
  void clearDisk();

 private:
  // Removes an expired entry; whether it had expired.
  bool dropIfExpired(const std::string& key);

  mutable std::mutex mutex_;  // guards images_
  std::map<std::string, std::shared_ptr<const graphics::Image>> images_;
};

}  // namespace platform::web
