/*
 * Runs HTTP exchanges synchronously for the push client and turns each reply into a result code
 * and an output object. A judged request passes from doPerformRequestDictInputDictOutput to the
 * derived table's performEndpoint, which comes back through a request helper into exchange; the
 * body then goes to judgeReply. The config and the transport are shared by the whole process under
 * one mutex, while the service root is held by each table. A table keeps the root it first read,
 * so the config has to be in place before that.
 */
#include "push/RvPushNetWorkBaseUtils.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "base/SharedInstance.h"
#include "foundation/ServiceRequests.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/net/CurlHttpTransport.h"
#include "push/RvPushNetState.h"
#include "push/RvPushSDKCoreParam.h"

namespace {

// A null transport means "build one from config at the next transport() call", which is how a
// changed config reaches later requests.
struct Shared {
  std::mutex mutex;  // guards config and transport
  RvPushServiceConfig config;
  std::shared_ptr<platform::net::HttpTransport> transport;
};

void resetShared();

// Held by a plain pointer, so no static destructor takes the mutex away from a thread still using
// it at process exit.
Shared& shared() {
  static Shared* s = base::withResetHook(new Shared, &resetShared);
  return *s;
}

// Puts the members back in place and keeps the object, so references handed out by shared() stay
// valid.
void resetShared() {
  std::lock_guard lock(shared().mutex);
  shared().config = RvPushServiceConfig{};
  shared().transport.reset();
}

// Accepts "ok", "OK" and "Ok" alike. The lambda takes unsigned char because std::tolower is
// undefined for negative char values, which non-ASCII bytes can be.
bool isLowerOk(const base::json& value) {
  if (!value.is_string()) return false;
  std::string text = value.get<std::string>();
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text == "ok";
}

}  // namespace

RvPushNetWorkBaseUtils::~RvPushNetWorkBaseUtils() = default;

// Also drops a transport given to setTransport, so a caller that wants both has to set the config
// first and the transport second.
void RvPushNetWorkBaseUtils::setServiceConfig(RvPushServiceConfig config) {
  std::lock_guard lock(shared().mutex);
  shared().config = std::move(config);
  shared().transport.reset();
}

RvPushServiceConfig RvPushNetWorkBaseUtils::serviceConfig() {
  std::lock_guard lock(shared().mutex);
  return shared().config;
}

void RvPushNetWorkBaseUtils::setTransport(std::shared_ptr<platform::net::HttpTransport> transport) {
  std::lock_guard lock(shared().mutex);
  shared().transport = std::move(transport);
}

// The lock is held while the transport is built, so two first callers get the same one. Time-out
// and authorities are copied into it here, hence setServiceConfig discards it.
std::shared_ptr<platform::net::HttpTransport> RvPushNetWorkBaseUtils::transport() {
  std::lock_guard lock(shared().mutex);
  if (!shared().transport) {
    platform::net::CurlHttpTransport::Settings settings;
    settings.label = "com.ravoni.rvpush.http";
    settings.timeoutSeconds = shared().config.timeoutSeconds;
    // Completions must not need the main queue: the caller blocks a queue of
    // its own, and the main thread may be the one waiting for its result.
    settings.deliveryQueue = platform::DispatchQueue::create("com.ravoni.rvpush.http.delivery");
    settings.caCertificates = shared().config.caCertificates;
    shared().transport = std::make_shared<platform::net::CurlHttpTransport>(std::move(settings));
  }
  return shared().transport;
}

// Every path leaves `output` an object, early failures included. Argument and selector are checked
// before the network, so an unknown selector gives -5 even when offline.
RvPushResultCode RvPushNetWorkBaseUtils::doPerformRequestDictInputDictOutput(const std::string& selector,
                                                                             const base::json& input,
                                                                             base::json& output) {
  if (!output.is_object()) output = base::json::object();
  if (!input.is_object() || input.empty() || !hasEndpoint(selector)) return kRvPushResultRefused;
  if (RvPushNetState::sharedSingleton().getNetworkStatus() == RvPushNetState::kNotReachable) {
    return kRvPushResultNoNetwork;
  }
  // Retries follow at once, without a pause: failures one and two reach `continue`, the third
  // returns -1. With the default 10 seconds per attempt, three time-outs hold the caller for about
  // 30 seconds.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    std::optional<RvPushRequestOutcome> outcome = performEndpoint(selector, input);
    // Covers a table whose hasEndpoint accepts a selector that its performEndpoint does not serve.
    if (!outcome) return kRvPushResultRefused;
    if (const auto* error = std::get_if<base::Error>(&*outcome)) {
      if (!foundation::isRetriedTransportError(*error)) return kRvPushResultOtherFailure;
      if (attempt == kAttempts) return kRvPushResultConnectionFailed;
      continue;
    }
    if (const auto* body = std::get_if<std::string>(&*outcome)) return judgeReply(*body, output);
    return kRvPushResultOtherFailure;
  }
}

// Two reply shapes count as success: "result" equal to "ok" with its payload in "data", and "S"
// equal to "ok" in any letter case with its payload in "R". So {"S":"Ok","R":{"id":"7"}} merges id
// and returns 0, while {"result":"OK"} fails the exact comparison and returns -5. A missing or
// non-object payload is still success, with nothing merged.
RvPushResultCode RvPushNetWorkBaseUtils::judgeReply(std::string_view body, base::json& output) {
  if (!output.is_object()) output = base::json::object();
  std::optional<base::json> reply = jsonDictionary(body);
  if (!reply || !reply->is_object() || reply->empty()) return kRvPushResultNotJsonObject;
  auto result = reply->find("result");
  if (result != reply->end() && result->is_string() && result->get_ref<const std::string&>() == "ok") {
    auto data = reply->find("data");
    if (data != reply->end() && data->is_object()) foundation::mergeEntries(output, *data);
    return kRvPushResultSuccess;
  }
  auto status = reply->find("S");
  if (status != reply->end() && isLowerOk(*status)) {
    auto data = reply->find("R");
    if (data != reply->end() && data->is_object()) foundation::mergeEntries(output, *data);
    return kRvPushResultSuccess;
  }
  // The whole reply is merged so that the caller can read the service's own account of the
  // refusal.
  foundation::mergeEntries(output, *reply);
  return kRvPushResultRefused;
}

// The result may be an array or a bare value as well as an object, which is why judgeReply tests
// the type again.
std::optional<base::json> RvPushNetWorkBaseUtils::jsonDictionary(std::string_view bytes) {
  base::json parsed = base::parseJson(bytes);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::string RvPushNetWorkBaseUtils::formBody(const base::json& form) { return foundation::formBody(form); }

void RvPushNetWorkBaseUtils::appendURLParamInputInfoEncode(std::string& url, const base::json& params, bool encode) {
  foundation::appendQuery(url, params, encode);
}

// Concurrent first callers wait in call_once until root_ is written. It is not written again, so
// the return needs no lock; a later change of the service flag or the config does not move this
// table.
std::string RvPushNetWorkBaseUtils::getURLPerfix() {
  std::call_once(rootOnce_, [this] {
    RvPushServiceConfig config = serviceConfig();
    root_ = RvPushSDKCoreParam::isDistribution() ? config.productionRoot : config.sandboxRoot;
  });
  return root_;
}

RvPushRequestOutcome RvPushNetWorkBaseUtils::requestPOSTWithURLSecretFormInfo(const std::string& url,
                                                                              const std::string& secret,
                                                                              const base::json& form) {
  return exchange("POST", url, secret, formBody(form));
}

// The path has to begin with "/", since the two texts are joined as they are and the root has no
// trailing slash.
RvPushRequestOutcome RvPushNetWorkBaseUtils::requestPOSTWithSuffixURLFormInfo(const std::string& path,
                                                                              const base::json& form) {
  return requestPOSTWithURLSecretFormInfo(getURLPerfix() + path, std::string(), form);
}

RvPushRequestOutcome RvPushNetWorkBaseUtils::requestPOSTWithSuffixURLSecretFormInfo(const std::string& path,
                                                                                    const std::string& secret,
                                                                                    const base::json& form) {
  return requestPOSTWithURLSecretFormInfo(getURLPerfix() + path, secret, form);
}

// Passes no body at all, not an empty one, so that exchange sets no Content-Type.
RvPushRequestOutcome RvPushNetWorkBaseUtils::requestGETWithURL(const std::string& url) {
  return exchange("GET", url, std::string(), std::nullopt);
}

RvPushRequestOutcome RvPushNetWorkBaseUtils::requestGETWithURLSecret(const std::string& url,
                                                                     const std::string& secret) {
  return exchange("GET", url, secret, std::nullopt);
}

RvPushRequestOutcome RvPushNetWorkBaseUtils::requestGETWithSuffixURLSecret(const std::string& path,
                                                                           const std::string& secret) {
  return requestGETWithURLSecret(getURLPerfix() + path, secret);
}

// Turns the transport's asynchronous task into a blocking call. It must not run on the queue that
// delivers completions: the handler that signals `done` could then never start.
RvPushRequestOutcome RvPushNetWorkBaseUtils::exchange(const std::string& method, const std::string& url,
                                                      const std::string& secret, std::optional<std::string> body) {
  const RvPushServiceConfig config = serviceConfig();
  struct Exchange {
    platform::Semaphore done;
    std::mutex mutex;  // guards the fields below: the sink runs on the transport's thread
    std::string sunk;
    bool tooLong = false;
    RvPushRequestOutcome outcome;
  };
  // Shared with both callbacks because the completion may still be inside signal() when the waiter
  // returns; a semaphore on this stack frame could be destroyed under it.
  auto state = std::make_shared<Exchange>();

  platform::net::HttpRequest request;
  request.method = method;
  request.url = url;
  request.timeoutSeconds = config.timeoutSeconds;
  // A redirect could lead the form off the verified service (or to plain
  // HTTP); the reply of a 3xx is judged like any other body instead.
  request.followRedirects = false;
  if (body) {
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    request.body = std::move(body);
  }
  if (!secret.empty()) request.headers.emplace_back("Authorization", "key=" + secret);
  const std::size_t limit = config.maxReplyBytes;
  request.maxBodyBytes = limit;
  request.bodySink = [state, limit](long, const platform::net::HttpHeaders&, std::string_view chunk) {
    std::lock_guard lock(state->mutex);
    // A body of exactly `limit` bytes passes. With a limit of 1048576 and 1048570 bytes held, a
    // chunk of 10 is turned down whole and marks the reply as too long.
    if (state->sunk.size() + chunk.size() > limit) {
      state->tooLong = true;
      return false;
    }
    state->sunk.append(chunk);
    return true;
  };

  auto task = transport()->dataTask(std::move(request), [state, limit](const platform::net::HttpResponse& response,
                                                                       const std::optional<base::Error>& error) {
    {
      std::lock_guard lock(state->mutex);
      // Tested first so that an over-long reply carries the length error even if the transport
      // reports an error of its own.
      if (state->tooLong) {
        state->outcome = base::Error{"RvPush", 1, "reply longer than " + std::to_string(limit) + " bytes"};
      } else if (error) {
        state->outcome = *error;
      } else if (response.status >= 200 && response.status < 300) {
        state->outcome = std::move(state->sunk);
      } else if (response.body.size() > limit) {
        // This body comes from the response and not from the sink, so its length has not been
        // counted yet.
        state->outcome = base::Error{"RvPush", 1, "reply longer than " + std::to_string(limit) + " bytes"};
      } else {
        // The status is not judged: any body is the reply.
        state->outcome = response.body;
      }
    }
    // Signalled after the lock is released, so the woken caller does not run straight into a held
    // mutex.
    state->done.signal();
  });
  task->resume();
  // Has no time limit of its own, so the transport must call the completion for every outcome,
  // time-outs included.
  state->done.wait();
  std::lock_guard lock(state->mutex);
  return std::move(state->outcome);
}
