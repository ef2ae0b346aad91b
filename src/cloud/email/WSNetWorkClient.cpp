/*
 * Runs a request from its local checks to its answer. loadWithRequest checks and configures the
 * request, has urlRequetWithRequestTaskError build the HTTP message, creates a task, files it with
 * the agent and only then resumes it. The reply is matched to its request through the agent's id
 * and ends in routeReply, which sorts it into success or failure and calls the request's handler.
 * The transport is created on first use under mutex_ and then shared by later requests. Local
 * failures take the same handler but are answered before loadWithRequest returns.
 */
#include "cloud/email/WSNetWorkClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "cloud/account/KVIDNetWorkTool.h"
#include "cloud/email/NSErrorWebServie.h"
#include "cloud/email/WSBaseRequest.h"
#include "cloud/email/WSMultipartFormData.h"
#include "cloud/email/WSNetWorkConfig.h"
#include "cloud/email/WSRequestAgent.h"
#include "cloud/email/detail/SecretMask.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/Console.h"

namespace {

namespace mask = cloud::detail;

// The holder is never freed, so it can still be used while other statics are being destroyed.
base::SharedInstance<WSNetWorkClient>& sharedClient() {
  static auto* shared = new base::SharedInstance<WSNetWorkClient>;
  return *shared;
}

// Strings go out without JSON quotes, true as 1 and false as 0, and arrays or objects as compact
// JSON. The replace handler substitutes invalid UTF-8 in that JSON where dump() would otherwise
// throw. A null becomes the word null, which shows only in form parts because queryText handles
// null itself.
std::string parameterText(const base::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (value.is_number()) return base::stringWithFormat("%@", value);
  return value.dump(-1, ' ', false, base::json::error_handler_t::replace);
}

// Pairs in ascending order of the keys (the object keeps them sorted), key and
// value escaped; a null value sends the key alone.
std::string queryText(const base::json& parameters) {
  // For example {"b": true, "a": "x", "c": null} gives a=x&b=1&c.
  std::string query;
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    if (!query.empty()) query += "&";
    query += KVIDNetWorkTool::percentEscapedStringFromString(it.key());
    if (!it.value().is_null())
      query += "=" + KVIDNetWorkTool::percentEscapedStringFromString(parameterText(it.value()));
  }
  return query;
}

// The query has to go before the fragment, which is not sent to the server. Adding a=2 to
// /p?x=1#top gives /p?x=1&a=2#top; without an existing question mark the query starts with one.
std::string withQuery(const std::string& url, const std::string& query) {
  size_t fragment = url.find('#');
  std::string address = url.substr(0, fragment);
  address += (address.find('?') != std::string::npos ? "&" : "?") + query;
  if (fragment != std::string::npos) address += url.substr(fragment);
  return address;
}

bool isHttpUrl(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t authority = lower.rfind("http://", 0) == 0 ? 7 : lower.rfind("https://", 0) == 0 ? 8 : 0;
  return authority != 0 && url.size() > authority && url[authority] != '/';
}

bool hasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

std::string methodText(const WSBaseRequest& request) {
  return WSNetWorkClient::reqeustMethod(request.requestMethod()).value_or("(null)");
}

}  // namespace

std::shared_ptr<WSNetWorkClient> WSNetWorkClient::sharedInstance() { return sharedClient().get(); }

void WSNetWorkClient::resetSharedInstance() { sharedClient().reset(); }

WSNetWorkClient::WSNetWorkClient() : requestAgent_(std::make_unique<WSRequestAgent>()) {}

WSNetWorkClient::~WSNetWorkClient() = default;

std::optional<std::string> WSNetWorkClient::reqeustMethod(uint64_t method) {
  return platform::net::methodForNumber(method);
}

std::shared_ptr<platform::net::HttpTransport> WSNetWorkClient::sessionManger() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The configuration is read only when the transport is created, so later changes to its timeout
  // or connection limit do not reach an existing transport. After setSessionManger(nullptr) the
  // next call builds a new one from the current settings. mutex_ is held throughout, so two first
  // callers share one transport.
  if (!sessionManger_) {
    WSSessionConfiguration configuration = WSNetWorkConfig::sharedInstance()->sessionConfiguration();
    platform::net::CurlHttpTransport::Settings settings;
    settings.label = "WSNetWorkClient";
    settings.timeoutSeconds = configuration.timeoutIntervalForRequest;
    settings.maxConnectionsPerHost = configuration.HTTPMaximumConnectionsPerHost;
    sessionManger_ = std::make_shared<platform::net::CurlHttpTransport>(settings);
  }
  return sessionManger_;
}

void WSNetWorkClient::setSessionManger(std::shared_ptr<platform::net::HttpTransport> session) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessionManger_ = std::move(session);
}

// Reads the dictionaries as they stand, so both configuration steps must have run. Nothing is sent
// or filed here; a failure only returns an error, which loadWithRequest passes to the handler.
// Header fields are applied by rank: the defaults first, the request's own over them, and the
// session's additional ones only where a name is still free.
base::Result<platform::net::HttpRequest> WSNetWorkClient::urlRequetWithRequestTaskError(
    const std::shared_ptr<WSBaseRequest>& request) {
  // Errors here are local: the handler receives them as WSError.
  std::optional<std::string> method = reqeustMethod(request->requestMethod());
  if (!method) {
    return base::Error{kWSErrorDomain, kWSLocalParamErrorCode,
                       base::stringWithFormat("%@: no HTTP method for the number %llu", request->className(),
                                              static_cast<unsigned long long>(request->requestMethod()))};
  }
  platform::net::HttpRequest http;
  http.method = *method;
  http.url = request->requestUrlString();
  if (!isHttpUrl(http.url)) {
    return base::Error{platform::net::kURLErrorDomain, platform::net::kURLErrorBadURL,
                       base::stringWithFormat("%@: \"%@\" is not an absolute http(s) address", request->className(),
                                              mask::maskSecretsInUrl(http.url))};
  }
  http.followRedirects = request->shouldPerformHTTPRedirection();

  WSSessionConfiguration session = WSNetWorkConfig::sharedInstance()->sessionConfiguration();
  // The transport runs one deadline per request, so the resource limit caps it.
  double timeout = request->timeoutInterval() > 0 ? request->timeoutInterval() : session.timeoutIntervalForRequest;
  // A request timeout of -1 with a session timeout of 60 and a resource limit of 40 gives 40.
  http.timeoutSeconds = std::min(timeout, session.timeoutIntervalForResource);

  http.headers = KVIDNetWorkTool::defaultHTTPHeaders();
  for (const auto& [name, value] : request->headerDictionary()) {
    // A line break would let one field start another in the message, so the whole request is
    // refused here, whereas the form builder just drops such characters.
    if (name.empty() || hasLineBreak(name) || hasLineBreak(value)) {
      return base::Error{kWSErrorDomain, kWSLocalHeaderErrorCode,
                         base::stringWithFormat("%@: the header field \"%@\" holds a line break or has no name",
                                                request->className(), name)};
    }
    platform::net::setHeaderValue(http.headers, name, value);
  }

  const base::json& parameters = request->parameterDictionary();
  WSBaseRequest::ConstructingBodyBlock bodyBlock = request->constructingBodyBlock();
  if (bodyBlock) {
    WSMultipartFormData form;
    // The parameters become ordinary form parts ahead of those the block adds. This branch comes
    // before any look at the method, so a GET with a block carries a form body too.
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
      form.appendPartWithFormDataName(base::bytesFromString(parameterText(it.value())), it.key());
    }
    bodyBlock(form);
    http.body = form.body();
    // Set after the request's own headers, because a Content-Type from there would not name this
    // form's boundary.
    platform::net::setHeaderValue(http.headers, "Content-Type", form.contentType());
  } else if (http.method == "GET" || http.method == "DELETE" || http.method == "POST") {
    // POST belongs to this group: its parameters go into the address and its body stays empty
    // unless custom upload data follows.
    if (!parameters.empty()) http.url = withQuery(http.url, queryText(parameters));
  } else {
    try {
      // Remaining methods such as PUT and PATCH send the parameters as JSON, and an empty
      // dictionary as {}. dump() throws on strings that are not valid UTF-8, which becomes a local
      // parameter error.
      http.body = parameters.dump();
    } catch (const base::json::exception& failure) {
      return base::Error{kWSErrorDomain, kWSLocalParamErrorCode,
                         base::stringWithFormat("%@: the parameters cannot be written as JSON (%@)",
                                                request->className(), failure.what())};
    }
    if (!platform::net::headerValue(http.headers, "Content-Type"))
      http.headers.emplace_back("Content-Type", "application/json");
  }
  if (!bodyBlock) {
    // The bytes replace a JSON body built above, while parameters already written into the address
    // remain there. A Content-Type chosen earlier does not survive either. With a body block the
    // upload data is not even asked for.
    if (std::optional<base::Bytes> upload = request->requestCustomUploadData()) {
      http.body = base::stringFromBytes(*upload);
      platform::net::setHeaderValue(http.headers, "Content-Type", "");
    }
  }

  for (const auto& [name, value] : session.HTTPAdditionalHeaders) {
    if (!platform::net::headerValue(http.headers, name)) http.headers.emplace_back(name, value);
  }
  return http;
}

// Returns the id of a started task, or an empty string for everything else. The checks run before
// the configuration steps, so an override of a check cannot count on the dictionaries those steps
// fill. After a failed check or build the handler has already been called when this returns.
std::string WSNetWorkClient::loadWithRequest(const std::shared_ptr<WSBaseRequest>& request) {
  if (!request) return {};
  if (std::optional<cloud::WSError> invalid = request->requestLocalCheckHeaderFieldValidity()) {
    request->handlerResponseObjectErrorUrlResponse(std::nullopt, invalid, std::nullopt);
    return {};
  }
  if (std::optional<cloud::WSError> invalid = request->requestLocalCheckParameterValidity()) {
    request->handlerResponseObjectErrorUrlResponse(std::nullopt, invalid, std::nullopt);
    return {};
  }
  request->requestDefaultHeaderFieldConfiguration();
  request->requestParameterConfiguration();
  base::Result<platform::net::HttpRequest> built = urlRequetWithRequestTaskError(request);
  if (!built.ok()) {
    const base::Error& error = built.error();
    request->handlerResponseObjectErrorUrlResponse(
        std::nullopt,
        cloud::WSError(error.domain, error.code, base::json{{cloud::kLocalizedDescriptionKey, error.message}}),
        std::nullopt);
    return {};
  }
  platform::net::HttpRequest http = std::move(built).value();

  std::shared_ptr<WSNetWorkConfig> config = WSNetWorkConfig::sharedInstance();
  // Written before the frequency check, so a start that is then refused still leaves this entry.
  if (config->enableDebug()) {
    platform::Console::write(
        base::stringWithFormat("\n%@ %@ URL:%@ \nHEAD:%@\n param:%@\n", request->className(), methodText(*request),
                               mask::maskSecretsInUrl(request->requestUrlString()), mask::maskedHeaders(http.headers),
                               mask::maskSecrets(request->parameterDictionary())));
  }

  // The task is filed before it starts, so its reply always finds it; a task
  // refused by the start check is cancelled unstarted and its answer ignored.
  auto taskHolder = std::make_shared<std::weak_ptr<platform::net::HttpTask>>();
  // Stays false for a refused task, so a callback caused by cancelling it is dropped. It is atomic
  // because the callback may run on another thread than this one.
  auto started = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<WSNetWorkClient> weakSelf = weak_from_this();
  // The callback has to exist before the task does, hence the holder that is filled right
  // afterwards. It keeps the task weakly, because a strong pointer would let a task and its own
  // callback keep each other alive. The request is captured strongly and so outlives the caller's
  // reference; the client is captured weakly and can be replaced meanwhile.
  std::shared_ptr<platform::net::HttpTask> task = sessionManger()->dataTask(
      std::move(http), [weakSelf, request, taskHolder, started](const platform::net::HttpResponse& response,
                                                                const std::optional<base::Error>& error) {
        if (!started->load()) return;
        std::shared_ptr<WSNetWorkClient> self = weakSelf.lock();
        std::shared_ptr<platform::net::HttpTask> finished = taskHolder->lock();
        // The normal path goes through the agent so that its entry is removed; the fallback needs
        // only the captured request.
        if (self && finished) {
          self->sessionDataTaskDidFinishedHTTPResponseResponseObjectError(finished, response, error);
        } else {
          // An engine replaced while the request ran still answers it.
          WSNetWorkClient::routeReply(request, response, error);
        }
      });
  *taskHolder = task;

  // A refusal is reported by the empty id and a console line alone; the request's handler is not
  // called.
  if (!requestAgent_->shouldLoadDataTaskRequest(task, request)) {
    platform::Console::write(base::stringWithFormat("\n%@ %@ URL:%@请求太频繁了\n", request->className(),
                                                    methodText(*request),
                                                    mask::maskSecretsInUrl(request->requestUrlString())));
    task->cancel();
    return {};
  }
  task->setTaskDescription(request->className());
  // The id is stored on the request before the task runs, so cancel() can find the task from the
  // moment a reply is possible.
  std::string requestId = requestAgent_->requestIdWithDataTaskRequest(task, request);
  request->setTaskIdentifier(requestId);
  // Must come before resume(), or a reply arriving at once would be taken for that of a refused
  // task and dropped.
  started->store(true);
  task->resume();
  return requestId;
}

void WSNetWorkClient::sessionDataTaskDidFinishedHTTPResponseResponseObjectError(
    const std::shared_ptr<platform::net::HttpTask>& dataTask, const platform::net::HttpResponse& response,
    const std::optional<base::Error>& error) {
  if (!dataTask) return;
  std::string requestId = WSRequestAgent::requestIdOfTask(*dataTask);
  std::shared_ptr<WSBaseRequest> request = requestAgent_->requestWithRequestId(requestId);
  // The agent's entry is removed only after the handler has returned, so the task can still be
  // looked up by its id while the handler runs. Without a filed request the reply goes to no one.
  if (request) routeReply(request, response, error);
  requestAgent_->removeRequestId(requestId);
}

// Static, so that a reply can be delivered after its client is gone. A transport error takes
// precedence and the status is then not examined. Otherwise 200 to 299 is success: 204 with no
// body yields empty bytes and no error, while 304, or a 302 that was not followed, is a failure
// carrying the reply.
void WSNetWorkClient::routeReply(const std::shared_ptr<WSBaseRequest>& request,
                                 const platform::net::HttpResponse& response, const std::optional<base::Error>& error) {
  std::optional<cloud::WSError> failure;
  if (error) {
    failure = cloud::WSError::fromError(*error);
  } else if (response.status < 200 || response.status > 299) {
    failure = cloud::WSError(platform::net::kURLErrorDomain, kWSStatusErrorCode,
                             base::json{{cloud::kLocalizedDescriptionKey,
                                         base::stringWithFormat("Request failed: status %ld", response.status)}});
    failure->setResponse(response);
  }
  std::string url = mask::maskSecretsInUrl(request->requestUrlString());
  // Failures are written to the console whether or not debugging is on; successful replies only
  // when it is.
  if (failure) {
    platform::Console::write(base::stringWithFormat("\n%@ %@ URL:%@ \nerror:%@\n", request->className(),
                                                    methodText(*request), url, failure->description()));
    request->handlerResponseObjectErrorUrlResponse(std::nullopt, failure, std::nullopt);
    return;
  }
  if (WSNetWorkConfig::sharedInstance()->enableDebug()) {
    platform::Console::write(base::stringWithFormat("\n%@ %@ URL:%@ \nresponseObject:%@\n", request->className(),
                                                    methodText(*request), url, mask::maskedBody(response.body)));
  }
  request->handlerResponseObjectErrorUrlResponse(base::bytesFromString(response.body), std::nullopt, response);
}

bool WSNetWorkClient::isLoadingWithRequestId(const std::string& requestId) const {
  return requestAgent_->dataTaskWithRequestId(requestId) != nullptr;
}

// Only asks the task to stop. The agent's entry is left in place here and is removed when the
// task's finish is processed. An id that is no longer filed is ignored.
void WSNetWorkClient::cancelWithRequestId(const std::string& requestId) {
  if (requestId.empty()) return;
  if (std::shared_ptr<platform::net::HttpTask> task = requestAgent_->dataTaskWithRequestId(requestId)) task->cancel();
}

void WSNetWorkClient::cancelAllRequest() {
  // Each id is looked up again, so a task that has finished meanwhile is skipped. Unlike
  // WSBaseRequest::cancel, this keeps the completion blocks and delegates, so the requests can
  // still be told how they ended.
  for (const std::string& requestId : requestAgent_->allRequestIds()) cancelWithRequestId(requestId);
}
