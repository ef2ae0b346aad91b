#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Json.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/net/HttpTypes.h"

class KVIDBaseRequest;
class KVIDRequestAgent;

namespace cloud {

// The ID service's hosts. Deployment values: the demo and the tests point
// them at the loopback development cloud.
struct IdServiceHosts {
  std::string production = "https://account.korva.example";       // default base address, live
  std::string test = "https://account-test.korva.example";        // default base address, test
  std::string globalProduction = "https://global.korva.example";  // the search, live
  std::string globalTest = "https://global-test.korva.example";   // the search, test
  std::string usLive = "https://us.account.korva.example";        // e-mail sign-in, live
  std::string usTest = "https://us.account-test.korva.example";   // e-mail sign-in, test
};

}  // namespace cloud

// The ID service client: checks, builds, sends and answers the requests of
// KVIDBaseRequest. It has its own HTTP session (60 s per request, 4
// connections per host), its own hosts and reply rules, and shares nothing
// with the makers' cloud client. Replies are read on the session's serial
// reply queue; completions reach the main queue (see KVIDBaseRequest).
//
// One shared client per process; every member is thread safe.
class KVIDNetWorkClient : public std::enable_shared_from_this<KVIDNetWorkClient> {
 public:
  static std::shared_ptr<KVIDNetWorkClient> shareClient();
  // Tests: a new client on the next shareClient() (the old session cancels
  // what it still runs).
  static void resetShareClient();

  KVIDNetWorkClient();
  ~KVIDNetWorkClient();
  KVIDNetWorkClient(const KVIDNetWorkClient&) = delete;
  KVIDNetWorkClient& operator=(const KVIDNetWorkClient&) = delete;

  // The request id, or "" when the local check failed (the request's
  // completion then gets the local error item; nothing is sent).
  std::string loadRequest(const std::shared_ptr<KVIDBaseRequest>& request);
  bool isLoadingWithRequestId(const std::string& requestId) const;
  void cancelWithRequestId(const std::string& requestId);
  void cancelAllRequest();

  // The HTTP request for a method number, an address and parameters (an
  // object, or null for none).
  platform::net::HttpRequest requestWithMethodUrlStringParameters(uint64_t method, const std::string& urlString,
                                                                  const base::json& parameters) const;
  static std::string methodStringWithMethod(uint64_t method);

  std::shared_ptr<platform::net::HttpTransport> defaultSession();
  platform::net::CurlHttpTransport::Settings defaultSessionConfiguration() const;
  // Tests: a session of their own (e.g. a forwarding one that injects a fault).
  void setDefaultSession(std::shared_ptr<platform::net::HttpTransport> session);

  // The base address: the held one; else (protocol 1 or 2) the one stored
  // under "KVIDBaseURL"; else the default host of the environment.
  std::string baseURL();
  // Holds the address and stores it under "KVIDBaseURL"; nothing (or "")
  // returns to the default host.
  void setBaseURL(const std::optional<std::string>& url);

  uint64_t hostVersion() const;
  void setHostVersion(uint64_t version);
  uint64_t hostEnvironment() const;
  void setHostEnvironment(uint64_t environment);
  cloud::IdServiceHosts serviceHosts() const;
  void setServiceHosts(const cloud::IdServiceHosts& hosts);

  KVIDRequestAgent& requestAgent() { return *requestAgent_; }

 private:
  void handleReply(const std::shared_ptr<KVIDBaseRequest>& request, const std::string& requestId,
                   const platform::net::HttpResponse& response, const std::optional<base::Error>& error);
  static void handleReplyOf(const std::shared_ptr<KVIDBaseRequest>& request,
                            const platform::net::HttpResponse& response, const std::optional<base::Error>& error);

  mutable std::mutex mutex_;  // guards every field below but the agent
  std::optional<std::string> baseURL_;
  uint64_t hostVersion_ = 2;
  uint64_t hostEnvironment_ = 1;
  cloud::IdServiceHosts hosts_;
  std::shared_ptr<platform::net::HttpTransport> defaultSession_;
  std::unique_ptr<KVIDRequestAgent> requestAgent_;
};
