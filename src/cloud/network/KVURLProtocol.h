#pragma once

#include <optional>

#include "platform/net/HttpTypes.h"

// The URL-loading protocol class the application registers at start-up. It
// claims no request, so registering it changes nothing that is sent.
class KVURLProtocol {
 public:
  static bool canInitWithRequest(const platform::net::HttpRequest& request);
  // Nothing: no request is ever this protocol's.
  static std::optional<platform::net::HttpRequest> canonicalRequestForRequest(
      const platform::net::HttpRequest& request);
};
