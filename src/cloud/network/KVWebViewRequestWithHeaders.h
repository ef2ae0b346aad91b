#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/net/HttpTypes.h"

// Builds, for a page opened in a web view, a request whose headers carry the
// app token and the public parameter set, so the page is authenticated like
// a request of the makers' cloud.
class KVWebViewRequestWithHeaders {
 public:
  // Keeps the URL in urlString, asks for the app token and calls `success`
  // with the request, or `error` when no token can be had (no request is
  // built). Runs where the token handler answers (at once, or on the main
  // queue after a renewal).
  void getRequestWithParametersWithURLStringSuccessError(const std::string& urlString,
                                                         std::function<void(const platform::net::HttpRequest&)> success,
                                                         std::function<void()> error);

  std::string urlString() const;
  void setUrlString(const std::string& urlString);

 private:
  mutable std::mutex mutex_;  // guards urlString_
  std::string urlString_;
};
