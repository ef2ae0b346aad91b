#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpTransport.h"

namespace platform {
class DispatchQueue;
}

namespace platform::net {

// The HTTP session of one request stack, over libcurl.
//
// Requests run on the session's own thread (one libcurl multi handle), never
// on the caller's. While a request is in flight the session holds a
// platform::ExternalWork, so virtual time stands still while a server answers;
// the time-out is measured on the platform clock from resume(), so a test moves
// it with the virtual clock. Completions run on the delivery queue (the main
// queue unless the settings name another). Nothing is written to the console:
// request addresses may carry credentials. Every http(s) request is first
// offered to the registered URL protocols (URLProtocol.h). Cookies go through
// the process's jar (CookieStorage.h): a request without a "Cookie" field is
// sent the jar's cookies for its address, and every "Set-Cookie" of a reply,
// a redirect's included, is stored for the address that sent it.
class CurlHttpTransport final : public HttpTransport {
 public:
  // Connects to `address` for `host`:`port` in place of what the name
  // resolves to; the request keeps its address, so the server's certificate
  // must still name `host`. Lets a test reach a loopback server under a
  // service's own host names.
  struct HostOverride {
    std::string host;
    int port = 443;
    std::string address;  // an IP address
  };

  struct Settings {
    std::string label = "net.http";                          // names the session's timer queue
    double timeoutSeconds = 60;                              // per request, unless the request names its own
    long maxConnectionsPerHost = 0;                          // 0: no limit; later requests wait for a connection
    std::shared_ptr<platform::DispatchQueue> deliveryQueue;  // null: the main queue
    // PEM certificates of the authorities trusted for HTTPS in place of the
    // system's; empty: the system's. Peers are always verified.
    std::string caCertificates;
    // A body (counted after decompression, so a small compressed reply cannot
    // inflate without bound) that passes its limit, or a reply announcing a
    // longer one, ends the request with kURLErrorDataLengthExceedsMaximum.
    // Replies kept in memory are API answers of a few kilobytes; a download
    // streamed to a file states its own limit in its request (the size it
    // expects), and without one this limit holds for it too.
    size_t maxBodyBytes = size_t{8} << 20;
    std::vector<HostOverride> hostOverrides;
  };

  explicit CurlHttpTransport(Settings settings);
  ~CurlHttpTransport() override;
  CurlHttpTransport(const CurlHttpTransport&) = delete;
  CurlHttpTransport& operator=(const CurlHttpTransport&) = delete;

  std::shared_ptr<HttpTask> dataTask(HttpRequest request, Completion completion) override;

  const Settings& settings() const;
  // Requests created and not yet completed.
  size_t outstandingTaskCount() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace platform::net
