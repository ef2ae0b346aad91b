#pragma once

#include <memory>
#include <string>

#include "platform/net/URLProtocol.h"

// The header that marks a request the measurement sends itself (or must not
// take): a request carrying it, with any value, is never measured.
inline constexpr const char* kRvAURLMarkerHeader = "RVA_URL_HEADER";

// Measures the application's http(s) requests: carries each one out as a
// marked copy through the same transport, passes the answer on unchanged,
// and hands URL, start, duration and status to the statistics controller.
// Each load is one interceptor (startLoading, the inner connection's
// callbacks, stopLoading; see the source). Redirects are followed inside the
// transport, so a redirected load is measured once, with the final status.
class RvAURLIntercept final : public platform::net::URLProtocol {
 public:
  // The one registered instance.
  static std::shared_ptr<RvAURLIntercept> shared();

  static bool canInitWithRequestStatic(const platform::net::HttpRequest& request);
  bool canInitWithRequest(const platform::net::HttpRequest& request) const override;
  // The request unchanged.
  platform::net::HttpRequest canonicalRequestForRequest(const platform::net::HttpRequest& request) const override;
  std::shared_ptr<platform::net::HttpTask> taskForRequest(platform::net::HttpTransport& transport,
                                                          platform::net::HttpRequest request,
                                                          platform::net::HttpTransport::Completion completion) override;

  // The URL as recorded: scheme, host, port and path; no user information,
  // query or fragment, which may carry identifiers or tokens.
  static std::string recordedURL(const std::string& url);
};
