/*
 * Sends the ID service's requests over HTTP and hands each outcome back to its request object.
 * loadRequest runs the request's local check, builds the HTTP request, registers the task with the
 * request agent under an id and only then starts it; the reply handler completes the request and
 * then removes that id. Loading state and cancelling both go through the agent by id. The mutex
 * guards the address settings and the session, and is not held while a request is built or
 * completed.
 */
#include "cloud/account/KVIDNetWorkClient.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "cloud/account/KVIDBaseRequest.h"
#include "cloud/account/KVIDDebugManager.h"
#include "cloud/account/KVIDNetWorkTool.h"
#include "cloud/account/KVIDRequestAgent.h"
#include "cloud/account/detail/CredentialMask.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"

namespace {

// What the diagnostics show of a request's parameters: credentials, the
// account's identifiers and the phone's masked (the console travels with bug
// reports).
base::json diagnosticParameters(const base::json& parameters) {
  // The masked values are a new object, so the parameters that are sent keep their real content.
  return cloud::maskKeys(parameters, [](std::string_view key) {
    return cloud::detail::isCredentialKey(key) || cloud::detail::isAccountIdentifierKey(key) || key == "device_id";
  });
}

constexpr const char* kBaseURLKey = "KVIDBaseURL";

base::SharedInstance<KVIDNetWorkClient>& sharedClient() {
  // Allocated and never deleted, so the shared holder remains usable while other statics are
  // destroyed at exit.
  static auto* shared = new base::SharedInstance<KVIDNetWorkClient>;
  return *shared;
}

// Text goes in without JSON quotes and booleans become 1 or 0; other values take the formatter's
// text. Escaping is left to the caller.
std::string parameterText(const base::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  return base::stringWithFormat("%@", value);
}

base::json headersJson(const platform::net::HttpHeaders& headers) {
  base::json object = base::json::object();
  // A header name that occurs twice keeps its last value, since the names are object keys here.
  for (const auto& [name, value] : headers) object[name] = value;
  return object;
}

// The text form of a reply: its address (credentials masked), status and headers.
std::string responseText(const platform::net::HttpResponse& response) {
  return base::stringWithFormat("{ URL: %@ } { Status Code: %ld, Headers %@ }",
                                cloud::detail::maskCredentialsInUrl(response.url), response.status,
                                headersJson(response.headers));
}

}  // namespace

std::shared_ptr<KVIDNetWorkClient> KVIDNetWorkClient::shareClient() { return sharedClient().get(); }

void KVIDNetWorkClient::resetShareClient() { sharedClient().reset(); }

KVIDNetWorkClient::KVIDNetWorkClient() : requestAgent_(std::make_unique<KVIDRequestAgent>()) {}

// Defined here because the header only declares KVIDRequestAgent, whose complete type the
// unique_ptr needs for destruction.
KVIDNetWorkClient::~KVIDNetWorkClient() = default;

std::string KVIDNetWorkClient::methodStringWithMethod(uint64_t method) {
  // A number without a known method falls back to GET, which puts the parameters in the address
  // rather than in the body.
  return platform::net::methodForNumber(method).value_or("GET");
}

// Builds the request without sending it. The parameters become one escaped query text, which goes
// into the form body or behind the address depending on the method.
platform::net::HttpRequest KVIDNetWorkClient::requestWithMethodUrlStringParameters(uint64_t method,
                                                                                   const std::string& urlString,
                                                                                   const base::json& parameters) const {
  platform::net::HttpRequest request;
  request.url = urlString;
  request.method = methodStringWithMethod(method);
  for (const auto& [name, value] : KVIDNetWorkTool::defaultHTTPHeaders()) {
    // The first value of a name wins; a repeated default is not added a second time.
    if (!platform::net::headerValue(request.headers, name)) request.headers.emplace_back(name, value);
  }

  std::optional<std::string> query;
  if (parameters.is_object()) {
    std::string text;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
      std::string key = KVIDNetWorkTool::percentEscapedStringFromString(it.key());
      if (!text.empty()) text += "&";
      if (it.value().is_null()) {
        // A null value sends the bare name without "=", whereas an empty text sends "name=".
        text += key;
      } else {
        // Put together directly: every request's parameters pass here.
        text.append(key).append("=").append(KVIDNetWorkTool::percentEscapedStringFromString(parameterText(it.value())));
      }
    }
    // An empty object gives an empty text here, while parameters that are no object leave query
    // unset. Both end as an empty body or an unchanged address.
    query = text;
  }

  bool bodyMethod = request.method != "GET" && request.method != "DELETE";
  if (bodyMethod) {
    // Methods other than GET and DELETE get a body and a content type even when there are no
    // parameters.
    request.body = query.value_or("");
    if (!platform::net::headerValue(request.headers, "Content-Type")) {
      request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    }
  } else if (query && !query->empty()) {
    // The fragment is cut off, since a query placed behind "#" would not be sent to the server.
    // For b=2, "/a?x=1#top" becomes "/a?x=1&b=2" and "/a" becomes "/a?b=2".
    size_t fragment = request.url.find('#');
    std::string address = request.url.substr(0, fragment);
    address += (address.find('?') != std::string::npos ? "&" : "?") + *query;
    request.url = address;
  }
  return request;
}

platform::net::CurlHttpTransport::Settings KVIDNetWorkClient::defaultSessionConfiguration() const {
  platform::net::CurlHttpTransport::Settings settings;
  settings.label = "KVIDNetWorkClient";
  settings.timeoutSeconds = 60;
  settings.maxConnectionsPerHost = 4;
  // Replies are read one at a time on the session's own serial queue.
  settings.deliveryQueue = platform::DispatchQueue::create("KVIDNetWorkClient.session");
  return settings;
}

// Creates the session on first use. defaultSessionConfiguration() is called with the mutex held,
// so it must not lock the mutex itself.
std::shared_ptr<platform::net::HttpTransport> KVIDNetWorkClient::defaultSession() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!defaultSession_)
    defaultSession_ = std::make_shared<platform::net::CurlHttpTransport>(defaultSessionConfiguration());
  return defaultSession_;
}

// Passing null makes the next defaultSession() build a new one from the default settings.
void KVIDNetWorkClient::setDefaultSession(std::shared_ptr<platform::net::HttpTransport> session) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaultSession_ = std::move(session);
}

// A null request gives an empty id and no completion, as there is nothing to complete.
std::string KVIDNetWorkClient::loadRequest(const std::shared_ptr<KVIDBaseRequest>& request) {
  if (!request) return {};
  if (auto invalid = request->requestLocalCheckParamValidity()) {
    // Clears an id left from an earlier load before the completion runs, so the request does not
    // point at an old task.
    request->setTaskIdentifier({});
    request->complateHandleWithDataError(std::nullopt, invalid);
    return {};
  }
  base::json parameters = request->requestParamDictionary();
  uint64_t method = request->requestMethod();
  platform::net::HttpRequest http =
      requestWithMethodUrlStringParameters(method, request->requestUrlString(), parameters);

  // Dumped only when debugging: masking and formatting a request costs more than sending it here.
  if (KVIDDebugManager::listening()) {
    KVIDDebugManager::log(base::stringWithFormat(
        "\n%@ \nmethod:%@ \nurl:%@ \n header:%@ \nparam:%@\n", request->className(), http.method,
        cloud::detail::maskCredentialsInUrl(http.url), headersJson(http.headers), diagnosticParameters(parameters)));
  }

  // The id is known only after the task exists, but the task's handler needs it. The handler
  // therefore captures this shared holder, which is filled below before the task starts.
  auto requestId = std::make_shared<std::string>();
  // Weak, so that a running task does not keep the client alive. The request is captured strongly
  // and lives at least as long as the handler.
  std::weak_ptr<KVIDNetWorkClient> weakSelf = weak_from_this();
  // The HTTP request is moved away here, so the dump above has to come first.
  auto task = defaultSession()->dataTask(std::move(http),
                                         [weakSelf, request, requestId](const platform::net::HttpResponse& response,
                                                                        const std::optional<base::Error>& error) {
                                           // A client replaced while its request ran still answers the request.
                                           if (auto self = weakSelf.lock()) {
                                             self->handleReply(request, *requestId, response, error);
                                           } else {
                                             handleReplyOf(request, response, error);
                                           }
                                         });
  task->setTaskDescription(request->className());
  *requestId = requestAgent_->requestIdWithDataTaskRequest(task, request);
  request->setTaskIdentifier(*requestId);
  // Must be the last step: once the task runs, a reply can arrive on another thread and use the
  // id, the agent's entry and the request's identifier.
  task->resume();
  return *requestId;
}

void KVIDNetWorkClient::handleReply(const std::shared_ptr<KVIDBaseRequest>& request, const std::string& requestId,
                                    const platform::net::HttpResponse& response,
                                    const std::optional<base::Error>& error) {
  // Completed before the id is removed, so isLoadingWithRequestId() still finds the request while
  // it handles its reply.
  handleReplyOf(request, response, error);
  requestAgent_->removeRequestId(requestId);
}

// Static because it must also work after the client is gone; it uses nothing but its arguments.
void KVIDNetWorkClient::handleReplyOf(const std::shared_ptr<KVIDBaseRequest>& request,
                                      const platform::net::HttpResponse& response,
                                      const std::optional<base::Error>& error) {
  if (KVIDDebugManager::listening()) {
    KVIDDebugManager::log(base::stringWithFormat("\nNSURLResponse:%@\nerror:%@\n",
                                                 error ? std::string("(null)") : responseText(response),
                                                 error ? error->toString() : std::string("(null)")));
  }
  std::optional<base::Error> failure = error;
  // Only 200 counts as success: a 204 or a redirect status ends as an error too. A transport error
  // takes precedence, and the status is then not looked at.
  if (!failure && response.status != 200) {
    failure = base::Error{"HTTP ERROR", response.status, responseText(response)};
  }
  // The request gets either the body or an error, never both. The body of a reply with another
  // status is dropped.
  request->complateHandleWithDataError(failure ? std::nullopt : std::optional<std::string>(response.body), failure);
}

bool KVIDNetWorkClient::isLoadingWithRequestId(const std::string& requestId) const {
  return requestAgent_->requestWithRequestId(requestId) != nullptr;
}

void KVIDNetWorkClient::cancelWithRequestId(const std::string& requestId) {
  if (requestId.empty()) return;
  // Only the task is cancelled; the agent's entry is left for handleReply to remove. An id the
  // agent has no task for is ignored.
  if (auto task = requestAgent_->dataTaskWithRequestId(requestId)) task->cancel();
}

void KVIDNetWorkClient::cancelAllRequest() {
  for (const std::string& id : requestAgent_->allRequestIds()) cancelWithRequestId(id);
}

// Resolves the address once and holds the result. Later calls return it without looking at the
// preferences, the protocol version or the environment again.
std::string KVIDNetWorkClient::baseURL() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!baseURL_ && (hostVersion_ == 1 || hostVersion_ == 2)) {
    if (auto stored = platform::Preferences::standard().stringForKey(kBaseURLKey); stored && !stored->empty()) {
      baseURL_ = *stored;
    }
  }
  // Any environment but 0 selects the production host.
  if (!baseURL_) baseURL_ = hostEnvironment_ != 0 ? hosts_.production : hosts_.test;
  return *baseURL_;
}

// Memory and preferences change under one lock, so baseURL() cannot see the held address gone
// while the stored one is still there.
void KVIDNetWorkClient::setBaseURL(const std::optional<std::string>& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  platform::Preferences& defaults = platform::Preferences::standard();
  if (url && !url->empty()) {
    baseURL_ = *url;
    defaults.setObjectForKey(*url, kBaseURLKey);
  } else {
    baseURL_.reset();
    defaults.removeObjectForKey(kBaseURLKey);
  }
  defaults.synchronize();
}

uint64_t KVIDNetWorkClient::hostVersion() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hostVersion_;
}

void KVIDNetWorkClient::setHostVersion(uint64_t version) {
  std::lock_guard<std::mutex> lock(mutex_);
  hostVersion_ = version;
}

uint64_t KVIDNetWorkClient::hostEnvironment() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hostEnvironment_;
}

// Takes effect in baseURL() only while no address is held; setBaseURL() with nothing drops a held
// one, along with the stored one.
void KVIDNetWorkClient::setHostEnvironment(uint64_t environment) {
  std::lock_guard<std::mutex> lock(mutex_);
  hostEnvironment_ = environment;
}

// Returns a copy, because a reference would be read after the lock is released.
cloud::IdServiceHosts KVIDNetWorkClient::serviceHosts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hosts_;
}

// As with the environment, a base address that is already held does not follow the new hosts.
void KVIDNetWorkClient::setServiceHosts(const cloud::IdServiceHosts& hosts) {
  std::lock_guard<std::mutex> lock(mutex_);
  hosts_ = hosts;
}
