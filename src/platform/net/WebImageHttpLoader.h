#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/web/ImageLoader.h"

namespace platform::net {

class HttpTransport;

// Loads "http" and "https" image addresses for the platform's web image
// downloader with a GET over an HTTP transport. A 2xx reply's body is the
// image; any other status is a platform::web::kErrorBadStatus error naming
// the status, and a transport failure is answered as the transport gave it.
// A reply longer than `maxBytes` is refused by the transport
// (kURLErrorDataLengthExceedsMaximum) and reaches neither cache.
class WebImageHttpLoader final : public platform::web::ImageLoader {
 public:
  // The pictures screens show (avatars, feed pictures) are a few hundred
  // kilobytes; this leaves room for a full-size photo.
  static constexpr size_t kMaxImageBytes = size_t{4} << 20;

  explicit WebImageHttpLoader(std::shared_ptr<HttpTransport> transport, size_t maxBytes = kMaxImageBytes);

  void load(const std::string& url, Completion done) override;
  // The header fields precede none of the transport's own.
  void loadWithHeaders(const std::string& url, const Headers& headers, Completion done) override;

  // What the application does at start-up: a loader over its own libcurl
  // session (answers delivered on its own queue, never the main one) serves
  // "http" and "https" for the shared downloader.
  static void registerAtStartUp();

 private:
  std::shared_ptr<HttpTransport> transport_;
  size_t maxBytes_;
};

}  // namespace platform::net
