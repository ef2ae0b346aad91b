/*
 * Sends forms to the statistics service and turns the answers into result codes.
 * doPerformRequestDictInputDictOutput picks an operation by name, that operation adds its path to
 * the service root, and exchange posts the form and blocks until the transport completes;
 * judgeReply then reads the body. Configuration and transport are shared across the process behind
 * one mutex, and unless one was set, the transport is built on first use from the configuration of
 * that moment. Because the calling thread waits, for up to three tries in a row, calls belong on a
 * background queue.
 */
#include "stats/RvANetworkUtils.h"

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "base/SharedInstance.h"
#include "foundation/LogMask.h"
#include "foundation/ServiceRequests.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/Sync.h"
#include "platform/net/CurlHttpTransport.h"
#include "stats/RvAURLIntercept.h"
#include "stats/RvStatCoreParam.h"

namespace {

// Total tries, the first one included.
constexpr int kAttempts = 3;

struct Shared {
  std::mutex mutex;  // guards config and transport
  RvStatServiceConfig config;
  std::shared_ptr<platform::net::HttpTransport> transport;
};

// Declared ahead because shared() registers it as the reset hook, while its body in turn calls
// shared().
void resetShared();

Shared& shared() {
  static auto* s = base::withResetHook(new Shared, &resetShared);
  return *s;
}

void resetShared() {
  std::lock_guard lock(shared().mutex);
  shared().config = RvStatServiceConfig{};
  shared().transport.reset();
}

base::SharedInstance<RvANetworkUtils>& slot() {
  static auto* s = new base::SharedInstance<RvANetworkUtils>();
  return *s;
}

std::shared_ptr<platform::net::HttpTransport> transport() {
  // The lock covers both the check and the creation, so two first callers can't build two
  // transports. The config is read directly because serviceConfig() would lock this same mutex
  // again.
  std::lock_guard lock(shared().mutex);
  if (!shared().transport) {
    platform::net::CurlHttpTransport::Settings settings;
    settings.label = "com.ravoni.stat.http";
    settings.timeoutSeconds = shared().config.timeoutSeconds;
    // The caller blocks its own queue for the answer, and the main thread may
    // be waiting on that queue: completions go to a queue of their own.
    settings.deliveryQueue = platform::DispatchQueue::create("com.ravoni.stat.http.delivery");
    settings.caCertificates = shared().config.caCertificates;
    settings.maxBodyBytes = shared().config.maxReplyBytes;
    shared().transport = std::make_shared<platform::net::CurlHttpTransport>(std::move(settings));
  }
  return shared().transport;
}

// Every occurrence of the device identifier replaced by the mask.
std::string masked(std::string text, const std::string& deviceId) {
  // An empty text is found at every position, so without this return the loop below would insert
  // masks without end.
  if (deviceId.empty()) return text;
  for (size_t at = text.find(deviceId); at != std::string::npos; at = text.find(deviceId, at)) {
    text.replace(at, deviceId.size(), foundation::kMaskedValue);
    // Continuing behind the mask keeps the search from matching inside the text it has just put
    // in.
    at += std::string_view(foundation::kMaskedValue).size();
  }
  return text;
}

// The four console lines after a statistics or network post. The key is a
// credential and the identifier names the device: neither reaches the console.
void logExchange(const char* operation, const base::json& form, const RvStatRequestOutcome& outcome) {
  const std::string deviceId = RvStatCoreParam::getDeviceID();
  // Erasing by key throws on a JSON value that is not an object, hence the empty object in that
  // case. Working on a copy leaves the key in the caller's form.
  base::json shown = form.is_object() ? form : base::json::object();
  shown.erase("app_key");
  std::string reply = "(null)";
  if (const auto* body = std::get_if<std::string>(&outcome)) reply = *body;
  if (const auto* error = std::get_if<base::Error>(&outcome)) reply = error->toString();
  platform::Console::write(operation);
  platform::Console::write(masked(foundation::formText(shown), deviceId));
  platform::Console::write(masked(reply, deviceId));
  platform::Console::write("-----");
}

}  // namespace

std::shared_ptr<RvANetworkUtils> RvANetworkUtils::sharedNetworkSingleton() { return slot().get(); }

void RvANetworkUtils::setServiceConfig(RvStatServiceConfig config) {
  std::lock_guard lock(shared().mutex);
  shared().config = std::move(config);
  // The old transport was built with the old timeout, certificates and size limit; dropping it
  // makes the next request build one from the new configuration. A transport given through
  // setTransport is dropped as well, so set the configuration first.
  shared().transport.reset();
}

RvStatServiceConfig RvANetworkUtils::serviceConfig() {
  std::lock_guard lock(shared().mutex);
  return shared().config;
}

// Passing null brings back the built-in transport at the next request.
void RvANetworkUtils::setTransport(std::shared_ptr<platform::net::HttpTransport> transport) {
  std::lock_guard lock(shared().mutex);
  shared().transport = std::move(transport);
}

std::string RvANetworkUtils::getURLPerfix() {
  std::lock_guard lock(rootMutex_);
  // An empty root is asked for again on the next call, while a non-empty one is kept by this
  // instance. rootMutex_ is taken before the shared mutex, so code holding the shared one must not
  // call this method.
  if (root_.empty()) root_ = serviceConfig().root;
  return root_;
}

RvStatRequestOutcome RvANetworkUtils::requestPOSTWithURLFormInfo(const std::string& url, const base::json& form) {
  return exchange("POST", url, formBody(form));
}

RvStatRequestOutcome RvANetworkUtils::requestPOSTWithSuffixURLFormInfo(const std::string& path,
                                                                       const base::json& form) {
  return requestPOSTWithURLFormInfo(getURLPerfix() + path, form);
}

RvStatRequestOutcome RvANetworkUtils::requestGETWithURL(const std::string& url) {
  return exchange("GET", url, std::nullopt);
}

void RvANetworkUtils::appendURLParamInputInfoEncode(std::string& url, const base::json& params, bool encode) {
  foundation::appendQuery(url, params, encode);
}

RvStatRequestOutcome RvANetworkUtils::sendStatMessage(const base::json& form) {
  RvStatRequestOutcome outcome = sharedNetworkSingleton()->requestPOSTWithSuffixURLFormInfo("/rvstats", form);
  logExchange(kSendStatMessage, form, outcome);
  return outcome;
}

RvStatRequestOutcome RvANetworkUtils::sendCrashReport(const base::json& form) {
  // Unlike the other two operations, a crash post does not go through logExchange.
  return sharedNetworkSingleton()->requestPOSTWithSuffixURLFormInfo("/rvcrash", form);
}

RvStatRequestOutcome RvANetworkUtils::sendNetRequestMessage(const base::json& form) {
  RvStatRequestOutcome outcome = sharedNetworkSingleton()->requestPOSTWithSuffixURLFormInfo("/realtime_network", form);
  logExchange(kSendNetRequestMessage, form, outcome);
  return outcome;
}

std::optional<base::json> RvANetworkUtils::jsonDictionary(std::string_view bytes) {
  base::json parsed = base::parseJson(bytes);
  // Any valid JSON passes, [1] included; judgeReply checks for an object itself.
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

RvStatResultCode RvANetworkUtils::doPerformRequestDictInputDictOutput(const std::string& selector,
                                                                      const base::json& input, base::json& output) {
  RvStatRequestOutcome (*operation)(const base::json&) = nullptr;
  if (selector == kSendStatMessage) operation = &RvANetworkUtils::sendStatMessage;
  if (selector == kSendCrashReport) operation = &RvANetworkUtils::sendCrashReport;
  if (selector == kSendNetRequestMessage) operation = &RvANetworkUtils::sendNetRequestMessage;
  // An unknown selector, an input that is not an object and an empty form end here, before any
  // request is made.
  if (!input.is_object() || input.empty() || operation == nullptr) return kRvStatResultRefused;
  if (platform::Reachability::sharedManager().currentNetworkStatus() == platform::Reachability::kStatusNotReachable) {
    return kRvStatResultNoNetwork;
  }
  // Tries follow one another without a pause. With three retried errors, attempts 1 and 2 continue
  // and attempt 3 returns kRvStatResultConnectionFailed; another kind of error ends the loop at
  // once, and so does a reply, whatever its body says.
  for (int attempt = 1;; ++attempt) {
    const RvStatRequestOutcome outcome = operation(input);
    if (const auto* error = std::get_if<base::Error>(&outcome)) {
      if (!foundation::isRetriedTransportError(*error)) return kRvStatResultOtherFailure;
      if (attempt == kAttempts) return kRvStatResultConnectionFailed;
      continue;
    }
    if (const auto* body = std::get_if<std::string>(&outcome)) return judgeReply(*body, output);
    return kRvStatResultOtherFailure;
  }
}

RvStatResultCode RvANetworkUtils::judgeReply(std::string_view body, base::json& output) {
  std::optional<base::json> reply = jsonDictionary(body);
  if (!reply || !reply->is_object() || reply->empty()) return kRvStatResultNotJsonObject;
  auto status = reply->find("status");
  if (status != reply->end() && status->is_string() && status->get_ref<const std::string&>() == "ok") {
    auto data = reply->find("data");
    // {"status":"ok","data":{"a":1}} adds a to output; {"status":"ok"} succeeds too and leaves
    // output as it was.
    if (data != reply->end() && data->is_object() && !data->empty()) foundation::mergeEntries(output, *data);
    return kRvStatResultSuccess;
  }
  // With any other status, a missing one or a number included, the whole reply goes to output so
  // that the caller can see what the service answered.
  foundation::mergeEntries(output, *reply);
  return kRvStatResultRefused;
}

std::string RvANetworkUtils::formBody(const base::json& form) { return foundation::formBody(form); }

RvStatRequestOutcome RvANetworkUtils::exchange(const std::string& method, const std::string& url,
                                               std::optional<std::string> body) {
  const RvStatServiceConfig config = serviceConfig();
  struct Exchange {
    platform::Semaphore done;
    RvStatRequestOutcome outcome;  // written by the completion before it signals
  };
  // The completion holds a share of this state, so the semaphore and the outcome stay alive until
  // both sides are finished with them.
  auto state = std::make_shared<Exchange>();

  platform::net::HttpRequest request;
  request.method = method;
  request.url = url;
  request.timeoutSeconds = config.timeoutSeconds;
  request.maxBodyBytes = config.maxReplyBytes;
  // A redirect could carry the form, app key included, off the verified
  // service; a 3xx reply is judged like any other body instead.
  request.followRedirects = false;
  // The client's own posts are not measured: a report would otherwise
  // measure itself and never come out empty.
  request.headers.emplace_back(kRvAURLMarkerHeader, "");
  // A GET arrives without a body and so sends no form content type.
  if (body) {
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    request.body = std::move(body);
  }
  auto task = transport()->dataTask(std::move(request), [state](const platform::net::HttpResponse& response,
                                                                const std::optional<base::Error>& error) {
    // The status is not judged: any body is the reply.
    if (error) {
      state->outcome = *error;
    } else {
      state->outcome = response.body;
    }
    state->done.signal();
  });
  task->resume();
  // The semaphore puts the completion's write before the read below. The wait has no limit of its
  // own and relies on the transport completing, with a reply or with an error.
  state->done.wait();
  return std::move(state->outcome);
}
