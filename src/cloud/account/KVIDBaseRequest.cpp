/*
 * Takes a request from load() through the shared network client to a single outcome.
 * complateHandleWithDataError() sorts the reply: a transport error, unreadable JSON, a service
 * error or a body the subclass refuses goes to handleError(), anything else counts as success.
 * Both ways end in deliver() on the main queue, which prefers the completion block to the
 * delegate. The mutex guards the fields only and is released before overridable methods or
 * callbacks run, so these may use the accessors freely.
 */
#include "cloud/account/KVIDBaseRequest.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonParse.h"
#include "cloud/account/KVIDDebugManager.h"
#include "cloud/account/KVIDNetWorkClient.h"
#include "cloud/account/KVIDNetWorkTool.h"
#include "cloud/account/NSErrorKVID.h"
#include "cloud/account/detail/CredentialMask.h"
#include "platform/Dispatch.h"

namespace {

// `path` (beginning with "/") resolved against `host` as a relative reference:
// the host's scheme and authority followed by the path; the host's own path
// and query are replaced.
std::string resolveAgainst(const std::string& host, const std::string& path) {
  size_t scheme = host.find("://");
  // With no scheme there is no origin to resolve against, so the path is returned alone.
  if (scheme == std::string::npos) return path;
  size_t authorityEnd = host.find_first_of("/?#", scheme + 3);
  std::string origin = host.substr(0, authorityEnd);
  // An empty path, which is what the default apiName() gives, keeps the host's own path and query.
  if (path.empty()) return host;
  if (path.front() != '/') return origin + "/" + path;
  return origin + path;
}

}  // namespace

KVIDBaseRequestDelegate::~KVIDBaseRequestDelegate() = default;
void KVIDBaseRequestDelegate::requestDidFinished(const std::shared_ptr<KVIDBaseRequest>&) {}
void KVIDBaseRequestDelegate::requestDidFailedError(const std::shared_ptr<KVIDBaseRequest>&, const KVIDErrorItemPtr&) {}

KVIDBaseRequest::KVIDBaseRequest() = default;
KVIDBaseRequest::~KVIDBaseRequest() = default;

std::string KVIDBaseRequest::apiName() const { return {}; }

std::string KVIDBaseRequest::requestUrlString() const {
  std::string host = customHostName();
  if (host.empty()) host = KVIDNetWorkClient::shareClient()->baseURL();
  return resolveAgainst(host, apiName());
}

uint64_t KVIDBaseRequest::requestMethod() const { return KVIDRequestMethodGET; }

std::optional<base::Error> KVIDBaseRequest::requestLocalCheckHeaderFieldValidity() const { return std::nullopt; }

std::optional<base::json> KVIDBaseRequest::requestDefaultHeaderFieldValueDictionary() const { return std::nullopt; }

std::optional<base::Error> KVIDBaseRequest::requestLocalCheckParamValidity() { return std::nullopt; }

base::json KVIDBaseRequest::requestParamDictionary() {
  return base::json{{"os_version", KVIDNetWorkTool::appShortVersion()}};
}

std::string KVIDBaseRequest::apiVersion() const { return "0.0"; }

// shared_from_this() needs a shared_ptr that already owns the request; on a stack object it
// throws.
void KVIDBaseRequest::load() { KVIDNetWorkClient::shareClient()->loadRequest(shared_from_this()); }

void KVIDBaseRequest::loadWithComplateHandle(CompleteHandle handle) {
  // The block is stored before the start, because the reply is handled on another queue and could
  // otherwise arrive before the block is there.
  setCompleteHandle(std::move(handle));
  load();
}

void KVIDBaseRequest::cancel() { KVIDNetWorkClient::shareClient()->cancelWithRequestId(taskIdentifier()); }

void KVIDBaseRequest::complateHandleWithDataError(const std::optional<std::string>& data,
                                                  const std::optional<base::Error>& error) {
  if (error) {
    handleError(KVIDErrorItem::initWithError(error));
    return;
  }
  std::string problem;
  // Absent data is parsed as empty text, so it meets the same check as any other unreadable reply.
  base::json parsed = base::parseJson(data ? std::string_view(*data) : std::string_view(), &problem);
  if (parsed.is_discarded()) {
    handleError(KVIDErrorItem::initWithError(
        base::Error{kKVIDReplyErrorDomain, kKVIDReplyFormatErrorCode,
                    base::stringWithFormat("%@: the reply is not JSON (%@)", className(), problem)}));
    return;
  }
  if (!parsed.is_object()) {
    // The platform would give no error here; an error item without an error
    // would reach callers as a failure they cannot describe.
    handleError(KVIDErrorItem::initWithError(
        base::Error{kKVIDReplyErrorDomain, kKVIDReplyFormatErrorCode,
                    base::stringWithFormat("%@: the reply is JSON but not an object", className())}));
    return;
  }
  // The reply is kept as parsed, not copied: the request reads it from there.
  auto kept = std::make_shared<const base::json>(std::move(parsed));
  // `body` refers into `kept`, which this call owns, so it stays valid even if responseJson_ is
  // replaced meanwhile.
  const base::json& body = *kept;
  if (KVIDDebugManager::listening()) {
    KVIDDebugManager::log(base::stringWithFormat("\nresponseJson:%@\n", cloud::detail::maskCredentials(body)));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored before the error check, so the callback of a failed request can read the service's
    // error body too.
    responseJson_ = kept;
  }
  // The key's presence decides, not its value: even {"error_code": null} is a failure.
  if (body.contains("error_code")) {
    handleError(KVIDErrorItem::initWithDict(body));
    return;
  }
  base::Status read = handleWithDictionary(body);
  if (!read.ok()) {
    handleError(KVIDErrorItem::initWithError(read.error()));
    return;
  }
  auto self = shared_from_this();
  // The captured `self` keeps the request alive until the main queue gets to it; a null item
  // stands for success.
  platform::mainQueue().async([self] { self->deliver(nullptr); });
}

// The item must not be null, since deliver() would report that as success.
void KVIDBaseRequest::handleError(const KVIDErrorItemPtr& errorItem) {
  if (KVIDDebugManager::listening()) {
    KVIDDebugManager::log(base::stringWithFormat("\nrequest error:%@\n", errorItem ? errorItem->description() : ""));
  }
  auto self = shared_from_this();
  platform::mainQueue().async([self, errorItem] { self->deliver(errorItem); });
}

void KVIDBaseRequest::deliver(const KVIDErrorItemPtr& errorItem) {
  CompleteHandle handle;
  std::shared_ptr<KVIDBaseRequestDelegate> delegate;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking the block out means it runs at most once, and it drops whatever the block captured,
    // including a reference back to this request. The explicit null is needed because a moved-from
    // std::function has an unspecified state.
    handle = std::move(completeHandle_);
    completeHandle_ = nullptr;
    // The delegate is held weakly; if it is gone and there is no block, the outcome is dropped
    // silently.
    if (!handle) delegate = delegate_.lock();
  }
  auto self = shared_from_this();
  // Called without the lock, as the block may call accessors such as responseJson() that take the
  // same mutex.
  if (handle) {
    handle(self, errorItem);
  } else if (delegate && errorItem) {
    delegate->requestDidFailedError(self, errorItem);
  } else if (delegate) {
    delegate->requestDidFinished(self);
  }
}

// The default accepts any body, so a request that needs nothing from the reply need not override
// this.
base::Status KVIDBaseRequest::handleWithDictionary(const base::json&) { return {}; }

std::string KVIDBaseRequest::description() const {
  return base::stringWithFormat("\ntaskIdentifier:%@\nmethod:%lu\nurl:%@\nversion:%@", taskIdentifier(),
                                requestMethod(), requestUrlString(), apiVersion());
}

// The order of the list decides which key is reported: with a = "x", b = "" and c = "", the error
// names b. A null pointer counts as missing.
std::optional<base::Error> KVIDBaseRequest::firstMissing(
    std::initializer_list<std::pair<const char*, const std::string*>> required) {
  for (const auto& [key, value] : required) {
    if (value == nullptr || value->empty()) return NSErrorKVID::kvID_LocalParamErrorkey(key);
  }
  return std::nullopt;
}

// Shares domain and code with the unreadable-JSON error, so callers handle both as one kind of
// failure.
base::Error KVIDBaseRequest::replyFormatError(const std::string& what) {
  return base::Error{kKVIDReplyErrorDomain, kKVIDReplyFormatErrorCode, what};
}

std::weak_ptr<KVIDBaseRequestDelegate> KVIDBaseRequest::delegate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return delegate_;
}

void KVIDBaseRequest::setDelegate(std::weak_ptr<KVIDBaseRequestDelegate> delegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  delegate_ = std::move(delegate);
}

std::string KVIDBaseRequest::customHostName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return customHostName_;
}

void KVIDBaseRequest::setCustomHostName(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  customHostName_ = host;
}

base::json KVIDBaseRequest::responseJson() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Copies the whole document under the lock, so the caller's value is independent of later
  // replies; before any reply it is a JSON null.
  return responseJson_ ? *responseJson_ : base::json();
}

KVIDBaseRequest::CompleteHandle KVIDBaseRequest::completeHandle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return completeHandle_;
}

void KVIDBaseRequest::setCompleteHandle(CompleteHandle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  completeHandle_ = std::move(handle);
}

void KVIDBaseRequest::setTaskIdentifier(const std::string& requestId) {
  std::lock_guard<std::mutex> lock(mutex_);
  taskIdentifier_ = requestId;
}

std::string KVIDBaseRequest::taskIdentifier() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return taskIdentifier_;
}
