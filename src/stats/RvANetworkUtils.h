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

// The signed result of a statistics request.
using RvStatResultCode = int32_t;
inline constexpr RvStatResultCode kRvStatResultSuccess = 0;
inline constexpr RvStatResultCode kRvStatResultConnectionFailed = -1;  // three connection failures or time-outs
inline constexpr RvStatResultCode kRvStatResultNoNetwork = -2;
inline constexpr RvStatResultCode kRvStatResultOtherFailure = -3;
inline constexpr RvStatResultCode kRvStatResultRefused = -5;  // bad input or refused by the service
inline constexpr RvStatResultCode kRvStatResultNotJsonObject = -6;

// Where the statistics service lives: an HTTPS origin without a trailing "/",
// the same for published and debug builds. Settings of the deployment.
struct RvStatServiceConfig {
  std::string root = "https://rvstat.ravoni.com";
  // PEM authorities trusted in place of the system's; peers are always verified.
  std::string caCertificates;
  double timeoutSeconds = 30;           // per attempt
  std::size_t maxReplyBytes = 1 << 20;  // a longer reply fails the attempt
};

// What one exchange gave: nothing usable, the reply body, or the transport's error.
using RvStatRequestOutcome = std::variant<std::monostate, std::string, base::Error>;

// The statistics client's only way to its service: form posts to three paths,
// synchronous on the calling thread (a background queue, never the main
// thread), retried on connection failures and time-outs, the reply judged
// into one code. Keeps no per-request state; any thread.
class RvANetworkUtils {
 public:
  // The request operations, by name.
  static constexpr const char* kSendStatMessage = "sendStatMessage:";
  static constexpr const char* kSendCrashReport = "sendCrashReport:";
  static constexpr const char* kSendNetRequestMessage = "sendNetRequestMessage:";

  static std::shared_ptr<RvANetworkUtils> sharedNetworkSingleton();
  // Process settings; the root is taken once by the shared object.
  static void setServiceConfig(RvStatServiceConfig config);
  static RvStatServiceConfig serviceConfig();
  // The transport of every request; null restores one over libcurl made from
  // the config. Tests hand in a forwarding one.
  static void setTransport(std::shared_ptr<platform::net::HttpTransport> transport);

  // The service root, kept from its first use.
  std::string getURLPerfix();

  // Posts the form (fields "name=value" joined by "&", names and values
  // percent-encoded but for ASCII letters, digits and "-._") and answers the
  // reply body whatever its HTTP status, or the transport's error.
  RvStatRequestOutcome requestPOSTWithURLFormInfo(const std::string& url, const base::json& form);
  // The root directly followed by `path`.
  RvStatRequestOutcome requestPOSTWithSuffixURLFormInfo(const std::string& path, const base::json& form);
  RvStatRequestOutcome requestGETWithURL(const std::string& url);
  // Appends "?key=value" for the first entry and "&key=value" for the rest,
  // values URL-encoded when `encode` is set.
  static void appendURLParamInputInfoEncode(std::string& url, const base::json& params, bool encode);

  // The three paths, always through the shared object. The statistics and
  // network posts write four console lines: the operation, the form without
  // "app_key" and with the device identifier masked, the reply, and "-----".
  static RvStatRequestOutcome sendStatMessage(const base::json& form);        // "/rvstats"
  static RvStatRequestOutcome sendCrashReport(const base::json& form);        // "/rvcrash"
  static RvStatRequestOutcome sendNetRequestMessage(const base::json& form);  // "/realtime_network"

  // The parsed JSON; none when the bytes are not JSON.
  static std::optional<base::json> jsonDictionary(std::string_view bytes);

  // One request by operation name: -5 for an input that is not a non-empty
  // dictionary or an unknown operation, -2 offline (nothing sent), up to three
  // attempts while connections fail or time out (-1 after the third), -3 for
  // any other failure, else the reply's judgement. Blocks until done.
  RvStatResultCode doPerformRequestDictInputDictOutput(const std::string& selector, const base::json& input,
                                                       base::json& output);
  // The reply judgement alone: -6 unless the body is a non-empty JSON
  // dictionary; 0 when "status" is "ok", with the entries of a non-empty
  // "data" dictionary merged into `output`; else -5 with every entry of the
  // reply merged in. Pure.
  static RvStatResultCode judgeReply(std::string_view body, base::json& output);

  static std::string formBody(const base::json& form);

 private:
  RvStatRequestOutcome exchange(const std::string& method, const std::string& url, std::optional<std::string> body);

  std::mutex rootMutex_;  // guards root_
  std::string root_;
};
