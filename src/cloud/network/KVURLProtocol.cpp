/*
 * Turns down each request it is asked about: the answers are fixed, whatever the argument.
 */
#include "cloud/network/KVURLProtocol.h"

bool KVURLProtocol::canInitWithRequest(const platform::net::HttpRequest&) { return false; }

std::optional<platform::net::HttpRequest> KVURLProtocol::canonicalRequestForRequest(const platform::net::HttpRequest&) {
  return std::nullopt;
}
