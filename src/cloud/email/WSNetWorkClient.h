#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Result.h"
#include "cloud/email/WSError.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/HttpTypes.h"

class WSBaseRequest;
class WSRequestAgent;

// The e-mail account request engine: checks, builds and starts a
// WSBaseRequest on its own HTTP session (configured by WSNetWorkConfig),
// applies the request's redirect policy to its task alone, and routes the
// reply back to the request on the main thread. Statuses 200 to 299 succeed
// with the body unchanged; any other status fails with an error carrying the
// reply (kWSStatusErrorCode).
//
// Console: requests and successful bodies while WSNetWorkConfig::enableDebug
// is on, failures always; passwords and tokens are masked in every line.
//
// One shared engine per process; every member may be called from any thread.
class WSNetWorkClient : public std::enable_shared_from_this<WSNetWorkClient> {
 public:
  static std::shared_ptr<WSNetWorkClient> sharedInstance();
  // Tests: a new engine (and session) on the next sharedInstance().
  static void resetSharedInstance();

  WSNetWorkClient();
  ~WSNetWorkClient();
  WSNetWorkClient(const WSNetWorkClient&) = delete;
  WSNetWorkClient& operator=(const WSNetWorkClient&) = delete;

  // The request id, or "" when the request did not start: a local check or
  // the building failed (the request heard of it at once), or the start check
  // refused it (the request hears nothing).
  std::string loadWithRequest(const std::shared_ptr<WSBaseRequest>& request);
  bool isLoadingWithRequestId(const std::string& requestId) const;
  // "" or an id not in the pools does nothing.
  void cancelWithRequestId(const std::string& requestId);
  void cancelAllRequest();

  // The HTTP request for a configured request: parameters in the query for
  // GET, DELETE and POST (sorted keys, escaped), a JSON body for PUT and PATCH;
  // the session's and the serializer's headers, then the request's own.
  base::Result<platform::net::HttpRequest> urlRequetWithRequestTaskError(const std::shared_ptr<WSBaseRequest>& request);
  // Routes a finished task's reply to its request (main thread).
  void sessionDataTaskDidFinishedHTTPResponseResponseObjectError(
      const std::shared_ptr<platform::net::HttpTask>& dataTask, const platform::net::HttpResponse& response,
      const std::optional<base::Error>& error);
  // "GET", "POST", "PUT", "DELETE", "PATCH"; nothing for other numbers.
  static std::optional<std::string> reqeustMethod(uint64_t method);

  // Created on first use from WSNetWorkConfig's session configuration.
  std::shared_ptr<platform::net::HttpTransport> sessionManger();
  // Tests: a session of their own (a forwarding one that injects a fault).
  void setSessionManger(std::shared_ptr<platform::net::HttpTransport> session);
  WSRequestAgent& requestAgent() { return *requestAgent_; }

 private:
  // Judges the status, writes the console line and hands the reply to the request.
  static void routeReply(const std::shared_ptr<WSBaseRequest>& request, const platform::net::HttpResponse& response,
                         const std::optional<base::Error>& error);

  mutable std::mutex mutex_;  // guards sessionManger_
  std::shared_ptr<platform::net::HttpTransport> sessionManger_;
  const std::unique_ptr<WSRequestAgent> requestAgent_;
};

// The error of a reply whose status is outside 200 to 299: the URL loading
// domain's "bad server response", with the reply inside (WSError::response).
inline constexpr long kWSStatusErrorCode = -1011;
