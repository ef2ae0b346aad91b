#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"

namespace platform::web {

// Errors of image loading: domain kErrorDomain, codes below. A loader may
// also answer the error of the layer under it (a file read, an HTTP transport).
inline constexpr const char* kErrorDomain = "platform.web";
inline constexpr long kErrorUnsupportedAddress = 1;  // no loader takes the address, or it is malformed
inline constexpr long kErrorBadStatus = 2;           // the server answered, but not with the image
inline constexpr long kErrorUndecodable = 3;         // the bytes are no image this platform decodes (PNG, JPEG)

// Fetches the bytes behind an address for the web image downloader. A loader
// serves the schemes it is registered for (WebImageDownloader::setLoader).
//
// Contract: load returns without waiting for a network; `done` is called
// exactly once, on any thread (possibly before load returns), with the bytes
// or an error whose message carries the facts. Loaders are called from the
// downloader's queue, never from the main thread.
class ImageLoader {
 public:
  using Completion = std::function<void(base::Result<std::string> bytes)>;

  // Header fields to send with a request, in order.
  using Headers = std::vector<std::pair<std::string, std::string>>;
  virtual ~ImageLoader();
  virtual void load(const std::string& url, Completion done) = 0;
  // The downloader's header fields go along where the scheme has headers;
  // by default they are not sent.
  virtual void loadWithHeaders(const std::string& url, const Headers& /*headers*/, Completion done) {
    load(url, std::move(done));
  }
};

// The built-in loader of "file://" addresses: "file:///abs/path" or
// "file://localhost/abs/path", percent escapes decoded; the file is read on
// the calling thread.
class FileImageLoader final : public ImageLoader {
 public:
  void load(const std::string& url, Completion done) override;
};

// An address without its credentials, query and fragment, for log lines.
std::string addressForLog(const std::string& url);

}  // namespace platform::web
