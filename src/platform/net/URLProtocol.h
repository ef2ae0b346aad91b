#pragma once

#include <memory>

#include "platform/net/HttpTransport.h"
#include "platform/net/HttpTypes.h"

namespace platform::net {

// A handler that may take over the http and https requests of every
// transport in the process (the platform's URL loading protocol classes).
// A transport offers each new http(s) request to the registered protocols,
// the newest first; the first that can take it carries the request out, and
// the caller gets that protocol's task instead of the transport's own.
class URLProtocol {
 public:
  virtual ~URLProtocol();
  // Called on the thread that creates the task; must not block.
  virtual bool canInitWithRequest(const HttpRequest& request) const = 0;
  // The request the protocol carries out for one it takes (by default the
  // request itself); asked right after canInitWithRequest.
  virtual HttpRequest canonicalRequestForRequest(const HttpRequest& request) const { return request; }
  // A suspended task for `request`: on resume it loads the request through
  // `transport` (which offers the protocol's own copies to the registry
  // again, so the protocol marks them) and calls `completion` exactly once,
  // as the transport's own task would.
  virtual std::shared_ptr<HttpTask> taskForRequest(HttpTransport& transport, HttpRequest request,
                                                   HttpTransport::Completion completion) = 0;
};

// The registered protocols. Thread-safe.
class URLProtocolRegistry {
 public:
  // A protocol registered twice is asked once.
  static void registerClass(std::shared_ptr<URLProtocol> protocol);
  static void unregisterClass(const std::shared_ptr<URLProtocol>& protocol);
  // The newest registered protocol that takes an http(s) request; none for
  // other schemes or when none takes it.
  static std::shared_ptr<URLProtocol> protocolForRequest(const HttpRequest& request);
};

}  // namespace platform::net
