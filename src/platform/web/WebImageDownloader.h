#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "platform/graphics/Image.h"
#include "platform/web/ImageLoader.h"

namespace platform::web {

class WebImageCache;

// Loads addresses into a web image cache. The loader is chosen by the
// address' scheme: "file" is built in, the cloud layer registers "http" and
// "https" at start-up. An address the cache already holds in memory or in its
// disk store is answered from it, and a loaded image of any scheme but "file"
// is written to the disk store;
// loads of one address asked for while it is in flight share one load. The
// bytes are decoded (PNG or JPEG) on the downloader's own queue.
//
// Contract: downloadImage may be called from any thread, the main thread
// included, and returns at once. The completion, if any, runs on the main
// queue with the image or the error. A failure leaves the cache as it was and
// writes one console line with the address (without credentials, query or
// fragment) and the error. From the request until its completions are posted
// a download counts as ExternalWork: virtual time stands still meanwhile and
// runUntilIdle waits for it, so a loader must always answer.
class WebImageDownloader {
 public:
  using Completion =
      std::function<void(std::shared_ptr<const graphics::Image> image, const std::optional<base::Error>& error)>;

  // Loads into `cache`, which must outlive the downloader. Loads still in
  // flight when it is destroyed are dropped without completion.
  explicit WebImageDownloader(WebImageCache& cache);
  ~WebImageDownloader();
  WebImageDownloader(const WebImageDownloader&) = delete;
  WebImageDownloader& operator=(const WebImageDownloader&) = delete;

  // The downloader of WebImageCache::shared().
  static WebImageDownloader& shared();

  // Serves `scheme` ("http"; compared without regard to case) with `loader`
  // from the next download on; null removes the scheme.
  void setLoader(const std::string& scheme, std::shared_ptr<ImageLoader> loader);
  // Tests: only the built-in loaders again.
  void resetLoaders();

  void downloadImage(const std::string& url, Completion completion = {});

  // Header fields sent with every later download (where the scheme has
  // headers): one value per field, names compared without regard to case,
  // an empty value removes the field.
  void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
  std::string valueForHTTPHeaderField(const std::string& field) const;
  ImageLoader::Headers httpHeaders() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace platform::web
