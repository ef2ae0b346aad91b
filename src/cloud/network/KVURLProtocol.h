#pragma once

#include <optional>

#include "cloud/http/HttpTypes.h"

// The URL-loading protocol class the application registers at start-up. It
// claims no request, so registering it changes nothing that is sent.
class KVURLProtocol {
 public:
  static bool canInitWithRequest(const cloud::HttpRequest& request);
  // Nothing: no request is ever this protocol's.
  static std::optional<cloud::HttpRequest> canonicalRequestForRequest(const cloud::HttpRequest& request);
};
