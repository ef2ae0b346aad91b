/*
 * Builds, sends and keeps track of the sport requests over one shared HTTP session. loadRequest
 * checks a request, turns it into HTTP, files it in the pool and starts its task; the reply goes
 * to the request first, and then its entry leaves the pool. The session is made on first use and
 * again after cancelAllRequests has dropped it. mutex_ guards the pool, the session and the key
 * counter, and is not held while a request completes or a task is cancelled.
 */
#include "sport/KVSportNetWorkClient.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "cloud/account/KVAccountSDK.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/net/CurlHttpTransport.h"
#include "sport/KVSportBaseRequest.h"
#include "sport/KVSportNetWorkTool.h"
#include "sport/NSErrorKVSport.h"
#include "sport/detail/Masking.h"

namespace {

constexpr double kTimeoutSeconds = 15;
constexpr long kMaxConnectionsPerHost = 4;

base::SharedInstance<KVSportNetWorkClient>& shared() {
  // Allocated and never deleted, so it can still be used while other static objects are destroyed
  // at exit.
  static auto* instance = new base::SharedInstance<KVSportNetWorkClient>;
  return *instance;
}

std::string parameterText(const base::json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Booleans are caught before the general formatting so that true is sent as 1 and false as 0.
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  return base::stringWithFormat("%@", value);
}

base::json headersForConsole(const platform::net::HttpHeaders& headers) {
  base::json object = base::json::object();
  for (const auto& [name, value] : headers) {
    // The account token is kept out of the console.
    if (name != "apptoken") object[name] = value;
  }
  return object;
}

}  // namespace

std::shared_ptr<KVSportNetWorkClient> KVSportNetWorkClient::shareClient() { return shared().get(); }

KVSportNetWorkClient::KVSportNetWorkClient() = default;

KVSportNetWorkClient::~KVSportNetWorkClient() = default;

std::optional<std::string> KVSportNetWorkClient::methodStringWithMethod(uint64_t method) {
  return platform::net::methodForNumber(method);
}

platform::net::HttpHeaders KVSportNetWorkClient::defaultSessionHeaders() {
  return {{"callid", KVSportNetWorkTool::callid()},
          {"country", KVSportNetWorkTool::countryCode()},
          {"timezone", KVSportNetWorkTool::systemTimeZone()},
          {"lang", KVSportNetWorkTool::systemLanguage()},
          {"channel", "appstore"},
          {"device_type", KVSportNetWorkTool::deviceType()},
          {"cv", KVSportNetWorkTool::appShortVersion()},
          {"Content-Type", "application/json"}};
}

platform::net::HttpRequest KVSportNetWorkClient::requestWithMethodUrlStringParameters(uint64_t method,
                                                                                      const std::string& urlString,
                                                                                      const base::json& parameters) {
  platform::net::HttpRequest request;
  request.url = urlString;
  request.method = methodStringWithMethod(method).value_or("");
  request.timeoutSeconds = kTimeoutSeconds;
  for (const auto& [name, value] : KVSportNetWorkTool::defaultHTTPHeaders()) {
    if (!platform::net::headerValue(request.headers, name)) request.headers.emplace_back(name, value);
  }
  // A null value leaves the bare name: a = true and b = null give "a=1&b".
  std::string query;
  if (parameters.is_object()) {
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
      if (!query.empty()) query += "&";
      query += KVSportNetWorkTool::percentEscapedStringFromString(it.key());
      if (!it.value().is_null()) {
        query += '=';
        query += KVSportNetWorkTool::percentEscapedStringFromString(parameterText(it.value()));
      }
    }
  }
  if (request.method != "GET" && request.method != "DELETE") {
    request.body = query;
    // The body is form text, so its type is set here, before loadRequest fills missing headers
    // from the session, whose own type is application/json.
    if (!platform::net::headerValue(request.headers, "Content-Type")) {
      request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    }
  } else if (parameters.is_object()) {
    // GET and DELETE carry the parameters in the URL, joined with & when it already has a query.
    request.url += request.url.find('?') != std::string::npos ? '&' : '?';
    request.url += query;
  }
  return request;
}

// Returns a copy, so a load goes on with its transport even if cancelAllRequests drops the session
// meanwhile. The header values are those of the moment the session was made.
KVSportNetWorkClient::Session KVSportNetWorkClient::defaultSession() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!session_) {
    platform::net::CurlHttpTransport::Settings settings;
    settings.label = "KVSportNetWorkClient";
    settings.timeoutSeconds = kTimeoutSeconds;
    settings.maxConnectionsPerHost = kMaxConnectionsPerHost;
    // Replies are read off the main queue, one at a time.
    settings.deliveryQueue = platform::DispatchQueue::create("KVSportNetWorkClient.session");
    Session session;
    session.transport = std::make_shared<platform::net::CurlHttpTransport>(std::move(settings));
    session.headers = defaultSessionHeaders();
    session_ = std::move(session);
  }
  return *session_;
}

void KVSportNetWorkClient::loadRequest(const std::shared_ptr<KVSportBaseRequest>& request) {
  if (!request) return;
  std::string identity = request->uniqueIdentifier();
  // Checks run in the order token, application name, parameters. The first failure completes the
  // request before loadRequest returns, and nothing is filed or sent.
  if (!request->apptoken || request->apptoken->empty()) {
    request->complateHandleWithDataError(std::nullopt, kvSport_LocalHeaderErrorKey("apptoken"));
    return;
  }
  std::string appName = KVAccountSDK::appName();
  if (appName.empty()) {
    request->complateHandleWithDataError(std::nullopt, kvSport_LocalHeaderErrorKey("appname"));
    return;
  }
  if (auto invalid = request->requestLocalCheckParamValidity()) {
    request->complateHandleWithDataError(std::nullopt, invalid);
    return;
  }

  base::json parameters = request->requestParamDictionary();
  uint64_t method = request->requestMethod();
  platform::net::HttpRequest http =
      requestWithMethodUrlStringParameters(method, request->requestUrlString(), parameters);
  Session session = defaultSession();
  // The session's headers apply where the request has not set its own.
  for (const auto& [name, value] : session.headers) {
    if (!platform::net::headerValue(http.headers, name)) http.headers.emplace_back(name, value);
  }
  // These three come last and are set without looking for an earlier value, unlike the defaults
  // above.
  platform::net::setHeaderValue(http.headers, "v", request->apiVersion());
  platform::net::setHeaderValue(http.headers, "appname", appName);
  platform::net::setHeaderValue(http.headers, "apptoken", *request->apptoken);

  // Written before http is moved into the task. The mask runs over the whole finished text, so
  // URL, headers and parameters all pass through it.
  platform::Console::write(sport::detail::maskDeviceIdentifier(
      base::stringWithFormat("\n%@ \nmethod:%@ \nurl:%@ \n header:%@ \nparam:%@\n", request->className(), http.method,
                             http.url, headersForConsole(http.headers), parameters)));

  std::string key;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    key = identity;
    // Same identity already in flight: filed apart, so this load completes too.
    while (requestPool_.count(key)) key = identity + "#" + std::to_string(++sequence_);
    requestPool_[key] = request;
  }
  std::weak_ptr<KVSportNetWorkClient> weakSelf = weak_from_this();
  auto task = session.transport->dataTask(
      std::move(http),
      [weakSelf, request, key](const platform::net::HttpResponse& response, const std::optional<base::Error>& error) {
        // Called before the lock is taken, because a completion may load another request and
        // mutex_ cannot be locked twice by one thread. On an error the body is withheld.
        request->complateHandleWithDataError(error ? std::nullopt : std::optional<std::string>(response.body), error);
        if (auto self = weakSelf.lock()) {
          std::lock_guard<std::mutex> lock(self->mutex_);
          auto it = self->requestPool_.find(key);
          // The key may have been freed by a cancel and taken by a newer load, so the entry goes
          // only if it still holds this request.
          if (it != self->requestPool_.end() && it->second == request) self->requestPool_.erase(it);
        }
      });
  // The description carries the pool key for cancelRequest. Key and task are both in place before
  // resume lets the reply come.
  task->setTaskDescription(key);
  request->setTask(task);
  task->resume();
}

void KVSportNetWorkClient::cancelRequest(const std::shared_ptr<KVSportBaseRequest>& request) {
  if (!request) return;
  auto task = request->task();
  if (!task) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // The key is read from the task because it may have a number added, as in "id#1", which the
  // request's identity lacks.
  requestPool_.erase(task->taskDescription());
}

void KVSportNetWorkClient::cancelAllRequests() {
  std::map<std::string, std::shared_ptr<KVSportBaseRequest>> pool;
  std::optional<Session> session;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Both are swapped out under the lock and used after it: the completion block locks mutex_
    // too, so a cancel that ran it at once would deadlock here. The local session also keeps the
    // transport alive until the tasks are cancelled.
    pool.swap(requestPool_);
    session.swap(session_);
  }
  for (const auto& [key, request] : pool) {
    if (auto task = request->task()) task->cancel();
  }
}

size_t KVSportNetWorkClient::poolSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requestPool_.size();
}
