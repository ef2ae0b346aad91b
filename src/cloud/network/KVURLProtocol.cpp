#include "cloud/network/KVURLProtocol.h"

bool KVURLProtocol::canInitWithRequest(const cloud::HttpRequest&) { return false; }

std::optional<cloud::HttpRequest> KVURLProtocol::canonicalRequestForRequest(const cloud::HttpRequest&) {
  return std::nullopt;
}
