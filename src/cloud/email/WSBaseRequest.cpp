/*
 * Holds the default behaviour and the state of a request, while WSNetWorkClient does the sending.
 * A subclass overrides the virtual getters, checks and configuration steps; load() hands the
 * object to the shared client, which calls them back on the same thread and ends at
 * handlerResponseObjectErrorUrlResponse. The completion block, delegate, result, task id and
 * cached address are shared between threads under mutex_, whereas the two dictionaries are
 * unlocked. Whatever the handler needs must be in place before load(), because a local failure is
 * answered before load() returns.
 */
#include "cloud/email/WSBaseRequest.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/email/WSNetWorkClient.h"
#include "cloud/email/WSNetWorkConfig.h"
#include "cloud/email/detail/UrlResolve.h"
#include "platform/Console.h"

namespace {

// 2^63 seconds: a request object starts once.
constexpr double kDefaultRequestTTL = 9.223372036854776e18;
// Not above zero, so the client falls back to the session's request timeout.
constexpr double kDefaultTimeoutInterval = -1;

}  // namespace

WSRequestDelegate::~WSRequestDelegate() = default;
void WSRequestDelegate::requestDidFinished(const std::shared_ptr<WSBaseRequest>&) {}
void WSRequestDelegate::requestDidFailedError(const std::shared_ptr<WSBaseRequest>&, const cloud::WSError&) {}

WSBaseRequest::WSBaseRequest(std::string className) : className_(std::move(className)) {}

WSBaseRequest::~WSBaseRequest() { platform::Console::write(base::stringWithFormat("%@ dealloc", className_)); }

std::string WSBaseRequest::baseUrl() const { return WSNetWorkConfig::sharedInstance()->baseURL(); }

std::string WSBaseRequest::apiName() const { return {}; }

// With GET the parameters travel in the query string unless a body block is given.
uint64_t WSBaseRequest::requestMethod() const { return WSRequestMethodGET; }

bool WSBaseRequest::shouldPerformHTTPRedirection() const { return true; }

std::optional<cloud::WSError> WSBaseRequest::requestLocalCheckHeaderFieldValidity() { return std::nullopt; }

// The client calls this after both local checks and before building, so header fields put in the
// dictionary before load() are gone unless an override adds them again.
void WSBaseRequest::requestDefaultHeaderFieldConfiguration() { headerDictionary().clear(); }

std::optional<cloud::WSError> WSBaseRequest::requestLocalCheckParameterValidity() { return std::nullopt; }

void WSBaseRequest::requestParameterConfiguration() { parameterDictionary() = base::json::object(); }

// A null block is an empty std::function, which tests false in the client and leaves the
// parameters to the query or the JSON body.
WSBaseRequest::ConstructingBodyBlock WSBaseRequest::constructingBodyBlock() const { return nullptr; }

// Only nullopt keeps the body the client built; an empty Bytes value counts as a body and replaces
// it.
std::optional<base::Bytes> WSBaseRequest::requestCustomUploadData() const { return std::nullopt; }

std::string WSBaseRequest::apiVersion() const { return "0.0"; }

double WSBaseRequest::timeoutInterval() const { return kDefaultTimeoutInterval; }

double WSBaseRequest::requestTTL() const { return kDefaultRequestTTL; }

// The arguments go unused here. An override has to notify its listener first, since after this
// call completeHandle() is empty and delegate() no longer leads anywhere.
void WSBaseRequest::handlerResponseObjectErrorUrlResponse(const std::optional<base::Bytes>&,
                                                          const std::optional<cloud::WSError>&,
                                                          const std::optional<platform::net::HttpResponse>&) {
  breakCircularReference();
}

void WSBaseRequest::load() {
  setResultObject({});
  // The client already stores the id before it resumes the task; this assignment also records the
  // empty id of a start that failed or was refused. shared_from_this() requires that a shared_ptr
  // owns the request.
  setTaskIdentifier(WSNetWorkClient::sharedInstance()->loadWithRequest(shared_from_this()));
}

void WSBaseRequest::loadWithComplateHandle(CompleteHandle handle) {
  // The block is stored first because a failed check calls the handler inside load().
  setCompleteHandle(std::move(handle));
  load();
}

void WSBaseRequest::cancel() {
  // An empty id, as before any start, is ignored by the client, so cancelling an idle request only
  // drops its block and delegate.
  WSNetWorkClient::sharedInstance()->cancelWithRequestId(taskIdentifier());
  breakCircularReference();
}

void WSBaseRequest::breakCircularReference() {
  CompleteHandle dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  // The block is destroyed after the lock is released: it may hold the last
  // reference to objects whose destruction reaches this request.
  dropped.swap(completeHandle_);
  delegate_.reset();
}

// The virtual getters run without the lock, so an override may use the locked accessors. Two
// threads may both compute the address, but the first one stored is kept and returned to both.
// With a base path of "/v1/" the name "login" gives "/v1/login"; with "/v1" the last segment is
// replaced and the result is "/login".
std::string WSBaseRequest::requestUrlString() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (requestUrlString_) return *requestUrlString_;
  }
  std::string base = baseUrl();
  std::string api = apiName();
  std::string resolved = api.empty() ? base : cloud::detail::resolveReference(base, api);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!requestUrlString_) requestUrlString_ = resolved;
  return *requestUrlString_;
}

// Replaces a cached address as well, after which baseUrl() and apiName() are no longer consulted.
void WSBaseRequest::setRequestUrlString(const std::string& urlString) {
  std::lock_guard<std::mutex> lock(mutex_);
  requestUrlString_ = urlString;
}

std::map<std::string, std::string>& WSBaseRequest::headerDictionary() {
  if (!headerDictionary_) headerDictionary_ = std::make_unique<std::map<std::string, std::string>>();
  return *headerDictionary_;
}

void WSBaseRequest::setHeaderDictionary(std::map<std::string, std::string> headers) {
  headerDictionary() = std::move(headers);
}

// The returned reference stays valid for the life of the request, because later setters assign
// into the same object instead of replacing it.
base::json& WSBaseRequest::parameterDictionary() {
  if (!parameterDictionary_) parameterDictionary_ = std::make_unique<base::json>(base::json::object());
  return *parameterDictionary_;
}

void WSBaseRequest::setParameterDictionary(const base::json& parameters) {
  // An array, a string or null becomes an empty object, so the client can iterate over keys
  // without checking the type.
  parameterDictionary() = parameters.is_object() ? parameters : base::json::object();
}

std::weak_ptr<WSRequestDelegate> WSBaseRequest::delegate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return delegate_;
}

void WSBaseRequest::setDelegate(std::weak_ptr<WSRequestDelegate> delegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  delegate_ = std::move(delegate);
}

// Returns a copy, so the caller runs the block without holding mutex_; the mutex is not recursive,
// and a block that calls a locked accessor would otherwise deadlock.
WSBaseRequest::CompleteHandle WSBaseRequest::completeHandle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return completeHandle_;
}

void WSBaseRequest::setCompleteHandle(CompleteHandle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  completeHandle_ = std::move(handle);
}

std::any WSBaseRequest::resultObject() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resultObject_;
}

void WSBaseRequest::setResultObject(std::any result) {
  std::lock_guard<std::mutex> lock(mutex_);
  resultObject_ = std::move(result);
}

std::string WSBaseRequest::taskIdentifier() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return taskIdentifier_;
}

void WSBaseRequest::setTaskIdentifier(const std::string& taskIdentifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  taskIdentifier_ = taskIdentifier;
}
