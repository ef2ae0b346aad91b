#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Json.h"
#include "platform/net/HttpTypes.h"

namespace platform::net {
class HttpTransport;
}

class KVSportBaseRequest;

// The one HTTP client of the run service requests: one session of the
// platform's HTTP transport (15 s per request, at most 4 connections per
// host, replies on its own serial queue) with the session headers taken when
// it was made, and a pool of the requests in flight.
//
// Every load completes: a request whose identity is already in the pool (two
// loads in one millisecond, which the virtual clock makes routine) is filed
// under its identity with a sequence number, never dropped.
//
// Request dumps on the console leave out the app token and mask the device
// identifier in the URL. Every member is thread safe.
class KVSportNetWorkClient : public std::enable_shared_from_this<KVSportNetWorkClient> {
 public:
  static std::shared_ptr<KVSportNetWorkClient> shareClient();

  KVSportNetWorkClient();
  ~KVSportNetWorkClient();

  void loadRequest(const std::shared_ptr<KVSportBaseRequest>& request);
  // Forgets the request's pool entry (the one under its task's description).
  void cancelRequest(const std::shared_ptr<KVSportBaseRequest>& request);
  // Empties the pool and drops the session, cancelling its tasks; the next
  // load makes a new session.
  void cancelAllRequests();
  size_t poolSize() const;

  static std::optional<std::string> methodStringWithMethod(uint64_t method);
  // The request with the default headers where missing and the parameters
  // as a query (GET, DELETE) or a form body (the others).
  static platform::net::HttpRequest requestWithMethodUrlStringParameters(uint64_t method, const std::string& urlString,
                                                                         const base::json& parameters);
  // "callid", "country", "timezone", "lang", "channel", "device_type", "cv"
  // and "Content-Type", as of now.
  static platform::net::HttpHeaders defaultSessionHeaders();

 private:
  struct Session {
    std::shared_ptr<platform::net::HttpTransport> transport;
    platform::net::HttpHeaders headers;
  };
  Session defaultSession();

  mutable std::mutex mutex_;  // guards every field
  std::optional<Session> session_;
  std::map<std::string, std::shared_ptr<KVSportBaseRequest>> requestPool_;
  uint64_t sequence_ = 0;
};
