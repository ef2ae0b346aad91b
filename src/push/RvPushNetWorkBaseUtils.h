#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/Error.h"
#include "base/Json.h"

namespace platform::net {
class HttpTransport;
}

// The signed result of every push request.
using RvPushResultCode = int32_t;
inline constexpr RvPushResultCode kRvPushResultSuccess = 0;
inline constexpr RvPushResultCode kRvPushResultConnectionFailed = -1;  // three connection failures or time-outs
inline constexpr RvPushResultCode kRvPushResultNoNetwork = -2;
inline constexpr RvPushResultCode kRvPushResultOtherFailure = -3;
inline constexpr RvPushResultCode kRvPushResultSameRequestRunning = -4;
inline constexpr RvPushResultCode kRvPushResultRefused = -5;  // bad argument or refused reply
inline constexpr RvPushResultCode kRvPushResultNotJsonObject = -6;
inline constexpr RvPushResultCode kRvPushResultNotRegistered = -100;
inline constexpr RvPushResultCode kRvPushResultNoRegistrationId = -101;

// Where the push service lives. The roots are HTTPS origins without a
// trailing "/"; the resolver address is absolute. Settings of the deployment.
struct RvPushServiceConfig {
  std::string productionRoot = "https://api.rvpush.ravoni.com";
  std::string sandboxRoot = "https://sandbox.rvpush.ravoni.com";
  std::string resolverAddress = "https://resolver.rvpush.ravoni.com/gslb/gslb/getbucket.asp";
  // PEM authorities trusted for the service in place of the system's; peers are always verified.
  std::string caCertificates;
  double timeoutSeconds = 10;           // per attempt
  std::size_t maxReplyBytes = 1 << 20;  // a longer reply body fails the request
};

// What one exchange gave: nothing usable, the reply body, or the transport's error.
using RvPushRequestOutcome = std::variant<std::monostate, std::string, base::Error>;

// The push client's HTTP layer: one form POST or one GET at a time,
// synchronously on the calling thread (a background queue, never the main
// thread), judged into a result code and an output dictionary. Endpoint tables
// derive from it and name their endpoints by selector text.
class RvPushNetWorkBaseUtils {
 public:
  virtual ~RvPushNetWorkBaseUtils();

  // Process settings; tables made after a change read the new values.
  static void setServiceConfig(RvPushServiceConfig config);
  static RvPushServiceConfig serviceConfig();
  // The transport every table uses; null restores one over libcurl made from
  // the config (its CA setting included). Tests hand in a forwarding one.
  static void setTransport(std::shared_ptr<platform::net::HttpTransport> transport);
  // The transport in use: the one set, else the one over libcurl, made from
  // the config at first use.
  static std::shared_ptr<platform::net::HttpTransport> transport();

  // Runs the endpoint named `selector` with `input` (up to three attempts while
  // it fails with a connection failure or a time-out) and judges the reply:
  // -5 for an input that is not a non-empty object or an unknown selector, -2
  // offline, -1 after three connection failures or time-outs, -3 for any other
  // failure, else judgeReply. Blocks until done.
  RvPushResultCode doPerformRequestDictInputDictOutput(const std::string& selector, const base::json& input,
                                                       base::json& output);
  // The reply judgement alone: body bytes to code, merging into `output` (an
  // object) the payload on 0 and the whole reply on -5. Pure.
  static RvPushResultCode judgeReply(std::string_view body, base::json& output);

  RvPushRequestOutcome requestPOSTWithURLSecretFormInfo(const std::string& url, const std::string& secret,
                                                        const base::json& form);
  RvPushRequestOutcome requestPOSTWithSuffixURLFormInfo(const std::string& path, const base::json& form);
  RvPushRequestOutcome requestPOSTWithSuffixURLSecretFormInfo(const std::string& path, const std::string& secret,
                                                              const base::json& form);
  RvPushRequestOutcome requestGETWithURL(const std::string& url);
  RvPushRequestOutcome requestGETWithURLSecret(const std::string& url, const std::string& secret);
  RvPushRequestOutcome requestGETWithSuffixURLSecret(const std::string& path, const std::string& secret);

  // Appends "?name=value" for the first entry and "&name=value" for the next,
  // in the object's key order, values URL-encoded when `encode` is set.
  static void appendURLParamInputInfoEncode(std::string& url, const base::json& params, bool encode);
  // The service root, fixed at first use from the service flag.
  std::string getURLPerfix();
  // Deeper nesting than this is refused as not JSON.
  // The parsed JSON, or none when the bytes are not JSON (or nest deeper than base::kMaxJsonDepth).
  static std::optional<base::json> jsonDictionary(std::string_view bytes);
  // A form body: fields "name=value" joined with "&", each percent-encoded
  // except ASCII letters, digits and "-._"; numbers as decimal text.
  static std::string formBody(const base::json& form);

 protected:
  virtual bool hasEndpoint(const std::string& selector) const = 0;
  // The endpoint's outcome for the input; none when the table has no such endpoint.
  virtual std::optional<RvPushRequestOutcome> performEndpoint(const std::string& selector, const base::json& input) = 0;

 private:
  RvPushRequestOutcome exchange(const std::string& method, const std::string& url, const std::string& secret,
                                std::optional<std::string> body);

  std::once_flag rootOnce_;
  std::string root_;
};
