/*
 * Carries one API request from its token to its reply. load builds the URL, asks the account SDK
 * for an app token and hands the request to the shared network client. The reply enters through
 * complateHandleWithDataError, which sorts it by the envelope's code and passes the data to the
 * handle methods. Results and errors meet in finish, which reports on the main queue to the
 * completion handle or, without one, to the delegate. The mutex guards the URL, the handle, the
 * task and the parsed reply.
 */
#include "sport/KVSportBaseRequest.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/net/HttpTransport.h"
#include "sport/KVSportNetWorkClient.h"
#include "sport/KVSportRunItem.h"
#include "sport/NSErrorKVSport.h"
#include "sport/detail/Masking.h"

namespace {

constexpr int64_t kCodeSuccess = 1;
constexpr int64_t kCodeAccountFailure = 0;
constexpr int64_t kCodeAppTokenRefused = 103001;
constexpr const char* kJsonErrorDomain = "NSCocoaErrorDomain";
constexpr long kJsonErrorCode = 3840;

// The scheme and authority of a URL ("http://host:port").
std::string origin(const std::string& url) {
  size_t scheme = url.find("://");
  // The search starts after "://", whose own slashes would otherwise end the result at "http:".
  // Without a scheme it starts at 0.
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = url.find('/', start);
  return end == std::string::npos ? url : url.substr(0, end);
}

// A message that is not a string is returned as its JSON text, so 42 gives "42"; an absent or null
// one gives an empty string.
std::string serverMessage(const base::json& envelope) {
  auto it = envelope.find("message");
  if (it == envelope.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

KVSportBaseRequestDelegate::~KVSportBaseRequestDelegate() = default;
void KVSportBaseRequestDelegate::requestDidFinished(const std::shared_ptr<KVSportBaseRequest>&) {}
void KVSportBaseRequestDelegate::requestDidFailedError(const std::shared_ptr<KVSportBaseRequest>&, const base::Error&) {
}

KVSportBaseRequest::KVSportBaseRequest() : source(std::string(KVSportPhoneRunSource)) {}

KVSportBaseRequest::~KVSportBaseRequest() = default;

std::string KVSportBaseRequest::baseUrl() const { return KVNetworkCommon::appRunServerHost(); }

std::optional<std::string> KVSportBaseRequest::apiName() const { return std::nullopt; }

std::string KVSportBaseRequest::requestUrlString() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Built once per load and then kept: t is the current time, so rebuilding it would change the
  // URL and the identifier made from it. baseUrl and apiName run with the lock held and must not
  // call anything that takes this mutex, which is not recursive.
  if (!url_) {
    auto path = apiName();
    std::string address = path ? origin(baseUrl()) + *path : baseUrl();
    url_ = address + base::stringWithFormat("?r=%@&t=%f", KVAccountSDK::uniqueDeviceIdentifier(),
                                            platform::Clock::current().now().timeIntervalSince1970() * 1000.0);
  }
  return *url_;
}

std::optional<base::json> KVSportBaseRequest::requestDefaultHeaderFieldValueDictionary() const { return std::nullopt; }

std::optional<base::Error> KVSportBaseRequest::requestLocalCheckParamValidity() const {
  if (KVAccountSDK::uniqueDeviceIdentifier().empty()) return kvSport_LocalParamErrorkey("r");
  if (!source || source->empty()) return kvSport_LocalParamErrorkey("source");
  return std::nullopt;
}

base::json KVSportBaseRequest::requestParamDictionary() const {
  base::json parameters = base::json::object();
  if (source) parameters["source"] = *source;
  return parameters;
}

std::string KVSportBaseRequest::uniqueIdentifier() {
  return base::stringWithFormat("method:%luurl:%@version:%@", static_cast<unsigned long>(requestMethod()),
                                requestUrlString(), apiVersion());
}

void KVSportBaseRequest::load() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops the URL of an earlier load, so a repeated request gets a new time and identity.
    url_.reset();
  }
  requestUrlString();  // this load's URL and identity
  // Needs the request to be owned by a shared_ptr. The captured copy keeps it alive until the
  // token callback has run.
  auto self = shared_from_this();
  KVAccountSDK::getAppTokenEventHandler([self](const KVIDAppTokenItemPtr& item, const KVIDErrorItemPtr& error) {
    if (error) {
      self->getApptokenError(error);
      self->handleError(error->error());
      return;
    }
    // With neither an error nor an item the token is left unset, and the request still goes to the
    // client.
    self->apptoken = item ? std::optional<std::string>(item->appToken()) : std::nullopt;
    KVSportNetWorkClient::shareClient()->loadRequest(self);
  });
}

void KVSportBaseRequest::loadWithComplateHandle(CompleteHandle handle) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored before loading, since the outcome may arrive before load returns.
    completeHandle_ = std::move(handle);
  }
  load();
}

void KVSportBaseRequest::cancel() {
  if (auto running = task()) running->cancel();
  // Called even when no task is set, so the client hears of the cancellation in either case.
  KVSportNetWorkClient::shareClient()->cancelRequest(shared_from_this());
}

void KVSportBaseRequest::complateHandleWithDataError(const std::optional<std::string>& data,
                                                     const std::optional<base::Error>& error) {
  if (error) {
    handleError(error);
    return;
  }
  // With exceptions turned off, malformed text gives a discarded value. Absent data is parsed as
  // an empty string and so ends as the same JSON error.
  base::json envelope = base::json::parse(data.value_or(""), nullptr, false);
  if (envelope.is_discarded()) {
    handleError(base::Error{kJsonErrorDomain, kJsonErrorCode, "the reply is not JSON"});
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept before the code is examined, so responseJson also returns replies that go on to fail.
    responseJson_ = std::make_shared<const base::json>(envelope);
  }
  auto code = envelope.is_object() ? envelope.find("code") : envelope.end();
  // The code must be a JSON integer: "1" in quotes is refused just like an absent code or a reply
  // that is not an object.
  if (!envelope.is_object() || code == envelope.end() || !code->is_number_integer()) {
    handleError(kvSport_ErrorWithTitleDescriptionCode(kKVSportRemoteServerErrorDomain,
                                                      "the reply has no integer \"code\"", kKVSportMissingCode));
    return;
  }
  int64_t value = code->get<int64_t>();
  std::string message = serverMessage(envelope);
  if (value == kCodeSuccess) {
    platform::Console::write(base::stringWithFormat("\nJson:%@\n", envelope));
    auto data = envelope.find("data");
    std::optional<base::Error> failure;
    // An object or a non-empty array goes to its handler, and absent, null or scalar data to the
    // one without data. An empty array calls none of them and counts as success. An error returned
    // by a handler turns the reply into a failure.
    if (data != envelope.end() && data->is_object()) {
      failure = handleWithDictionary(*data);
    } else if (data != envelope.end() && data->is_array()) {
      if (!data->empty()) failure = handleWithArray(*data);
    } else {
      failure = handleSucessWithoutData();
    }
    if (failure) {
      handleError(failure);
      return;
    }
    finish(std::nullopt);
  } else if (value == kCodeAppTokenRefused) {
    auto self = shared_from_this();
    base::Error refused =
        kvSport_ErrorWithTitleDescriptionCode(kKVSportRemoteServerErrorDomain, message, kCodeAppTokenRefused);
    // Even a successful verification ends in the refusal error, as the request is not sent again
    // here; the caller has to load it anew.
    bool asked = KVAccountSDK::verifyAppTokenEventHandler([self, refused](const KVIDErrorItemPtr& failure) {
      if (failure) {
        self->handleError(failure->error());
        self->getApptokenError(failure);
      } else {
        self->handleError(refused);
      }
    });
    // When the call returns false, the refusal is reported at once instead of being left to the
    // callback.
    if (!asked) handleError(refused);
  } else if (value == kCodeAccountFailure) {
    auto data = envelope.find("data");
    base::json dictionary = data != envelope.end() && data->is_object() ? *data : base::json();
    auto item = KVIDErrorItem::initWithDictIsBusinessSeverAuth(dictionary, true);
    getApptokenError(item);
    handleError(item->error());
  } else {
    handleError(
        kvSport_ErrorWithTitleDescriptionCode(kKVSportRemoteServerErrorDomain, message, static_cast<long>(value)));
  }
}

// The default handlers accept whatever arrives; returning an error from one makes the request
// fail.
std::optional<base::Error> KVSportBaseRequest::handleWithDictionary(const base::json&) { return std::nullopt; }

std::optional<base::Error> KVSportBaseRequest::handleWithArray(const base::json&) { return std::nullopt; }

std::optional<base::Error> KVSportBaseRequest::handleSucessWithoutData() { return std::nullopt; }

// An empty error logs nothing and is reported by finish as a success.
void KVSportBaseRequest::handleError(const std::optional<base::Error>& error) {
  if (error) {
    // The URL holds the device identifier and error texts may repeat it, so the text is masked
    // before either output sees it.
    std::string text =
        sport::detail::maskDeviceIdentifier(base::stringWithFormat("\nrequest error:%@\n", error->toString()));
    platform::Console::write(text);
    KVLogger::err(text);
  }
  finish(error);
}

void KVSportBaseRequest::finish(const std::optional<base::Error>& error) {
  auto self = shared_from_this();
  platform::mainQueue().async([self, error] {
    CompleteHandle handle;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      // Taken out under the lock but called after it is released, so the handle can start another
      // load without deadlocking. Clearing it makes it fire once, as a moved-from handle is not
      // certain to be empty.
      handle = std::move(self->completeHandle_);
      self->completeHandle_ = nullptr;
    }
    if (handle) {
      handle(self, error);
      return;
    }
    auto delegate = self->delegate.lock();
    if (!delegate) return;
    if (error)
      delegate->requestDidFailedError(self, *error);
    else
      delegate->requestDidFinished(self);
  });
}

// Only the two login statuses post the notification. This does not finish the request, so callers
// pair it with handleError.
void KVSportBaseRequest::getApptokenError(const KVIDErrorItemPtr& error) {
  if (!error) return;
  uint64_t status = error->responseStatus();
  if (status == KVIDResponseStatusMutexLogin) {
    KVLogger::log("Sport 其他设备登录");
  } else if (status == KVIDResponseStatusLoginInvalid) {
    KVLogger::err("Sport 需要重新登录");
  } else {
    return;
  }
  base::NotificationCenter::defaultCenter().postNotificationName(kNetworkInvalidateAuthNotification,
                                                                 KVBaseNetworkTask::invalidateAuthUserInfo(*error));
}

// Returns a shared copy, so the task stays alive for the caller even if setTask replaces it
// meanwhile.
std::shared_ptr<platform::net::HttpTask> KVSportBaseRequest::task() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return task_;
}

void KVSportBaseRequest::setTask(std::shared_ptr<platform::net::HttpTask> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  task_ = std::move(task);
}

base::json KVSportBaseRequest::responseJson() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A copy of the last parsed reply, or JSON null before there is one.
  return responseJson_ ? *responseJson_ : base::json();
}
