/*
 * Supplies what the account requests share: host, region, local address check, path building,
 * reading of redirects, and delivery of the outcome. Host and redirect address live in one
 * process-wide, mutex-guarded record, so a change affects later reads by all requests. A reply is
 * judged either by its status, in judgeStatusReply, or by its redirect, where redirectLocationOf
 * accepts the location and redirectQueryOf splits its query. Outcomes leave through
 * dispatchSuccess or dispatchError.
 */
#include "cloud/email/KVUSRequestTask.h"

#include <cctype>
#include <climits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "cloud/email/KVUSLoginTool.h"
#include "cloud/email/NSErrorWebServie.h"

namespace {

constexpr const char* kDefaultServiceHost = "https://us-account.korva.example/";
constexpr const char* kDefaultRedirectAddress = "https://us-account.korva.example/signin/success";
constexpr long kSeeOther = 303;

struct ServiceSettings {
  std::mutex mutex;  // guards host and redirect
  std::string host = kDefaultServiceHost;
  std::string redirect = kDefaultRedirectAddress;
};

ServiceSettings& settings() {
  static ServiceSettings* shared = base::withResetHook(new ServiceSettings, &KVUSRequestTask::resetServiceSettings);
  return *shared;
}

}  // namespace

std::string KVUSRequestTask::serviceHost() {
  // The value is copied while the lock is held, so the caller's string is unaffected by a later
  // setServiceHost.
  std::lock_guard<std::mutex> lock(settings().mutex);
  return settings().host;
}

void KVUSRequestTask::setServiceHost(const std::string& host) {
  std::lock_guard<std::mutex> lock(settings().mutex);
  settings().host = host;
}

std::string KVUSRequestTask::redirectAddress() {
  std::lock_guard<std::mutex> lock(settings().mutex);
  return settings().redirect;
}

void KVUSRequestTask::setRedirectAddress(const std::string& address) {
  std::lock_guard<std::mutex> lock(settings().mutex);
  settings().redirect = address;
}

void KVUSRequestTask::resetServiceSettings() {
  std::lock_guard<std::mutex> lock(settings().mutex);
  settings().host = kDefaultServiceHost;
  settings().redirect = kDefaultRedirectAddress;
}

KVUSRequestTask::KVUSRequestTask(std::string className) : WSBaseRequest(std::move(className)) {}

std::string KVUSRequestTask::baseUrl() const { return serviceHost(); }

std::optional<cloud::WSError> KVUSRequestTask::requestLocalCheckParameterValidity() {
  // An error from the base check is returned first, so the missing address is reported only when
  // the base finds nothing wrong.
  if (auto invalid = WSBaseRequest::requestLocalCheckParameterValidity()) return invalid;
  if (email_.empty()) return NSErrorWebServie::wsLocalParamErrorkey("email");
  return std::nullopt;
}

void KVUSRequestTask::requestParameterConfiguration() {
  WSBaseRequest::requestParameterConfiguration();
  parameterDictionary()["region"] = kRegion;
}

// The completion block takes precedence: with both set, the delegate hears nothing. The delegate
// is held weakly, so if it is gone and no block is set, the outcome is dropped. The local `self`
// keeps this request alive during the callback.
void KVUSRequestTask::dispatchSuccess() {
  auto self = shared_from_this();
  if (CompleteHandle handle = completeHandle()) {
    handle(self, std::nullopt);
  } else if (auto delegate = this->delegate().lock()) {
    delegate->requestDidFinished(self);
  }
}

void KVUSRequestTask::dispatchError(const cloud::WSError& error) {
  auto self = shared_from_this();
  if (CompleteHandle handle = completeHandle()) {
    handle(self, error);
  } else if (auto delegate = this->delegate().lock()) {
    delegate->requestDidFailedError(self, error);
  }
}

std::string KVUSRequestTask::pathWithEmail(const char* format) const {
  return base::stringWithFormat(format, KVUSLoginTool::urlEncode(email_));
}

std::optional<std::string> KVUSRequestTask::redirectLocationOf(const cloud::WSError& error) {
  const platform::net::HttpResponse* response = error.response();
  if (response == nullptr || response->status != kSeeOther) return std::nullopt;
  std::optional<std::string> location = platform::net::headerValue(response->headers, "location");
  std::string expected = redirectAddress();
  // rfind with position 0 tests only the start of the text, so a query may follow the redirect
  // address. An empty expected address would match every location and is therefore excluded.
  if (!location || expected.empty() || location->rfind(expected, 0) != 0) return std::nullopt;
  return location;
}

base::json KVUSRequestTask::redirectQueryOf(std::string_view location) {
  base::json query = base::json::object();
  size_t question = location.find('?');
  if (question == std::string_view::npos) return query;
  std::string_view rest = location.substr(question + 1);
  // Cuts off the fragment, which is not part of the query; without "#" the whole rest is kept.
  rest = rest.substr(0, rest.find('#'));
  while (true) {
    size_t amp = rest.find('&');
    std::string_view part = rest.substr(0, amp);
    // Split at the first "=": a padded token ("abc==") keeps its padding.
    size_t equals = part.find('=');
    // Skips the empty parts that a doubled or trailing "&" leaves. "?access=abc==&x&" gives
    // "abc==" for "access" and an empty text for "x".
    if (!part.empty()) {
      std::string key = base::percentDecoded(part.substr(0, equals));
      query[key] = equals == std::string_view::npos ? std::string() : base::percentDecoded(part.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return query;
}

long long KVUSRequestTask::integerValueOf(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    int digit = text[i] - '0';
    // Tested before multiplying, since signed overflow is undefined. With value
    // 922337203685477580, a next digit 7 still fits and gives LLONG_MAX, while 8 is clamped; with
    // a minus sign, that 8 yields LLONG_MIN, which is the exact value.
    if (value > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

void KVUSRequestTask::judgeStatusReply(const std::optional<cloud::WSError>& error,
                                       const std::optional<platform::net::HttpResponse>& response,
                                       bool unconfirmedIsError) {
  if (error) {
    if (const platform::net::HttpResponse* failed = error->response()) {
      // Replaces the transport error, keeping only its status as the code, so receivers can
      // compare the code with an HTTP status.
      dispatchError(cloud::WSError(
          kKVUSServerErrorDomain, failed->status,
          base::json{{cloud::kLocalizedDescriptionKey, KVUSLoginTool::errorMessageWithLoginCode(failed->status)}}));
    } else {
      dispatchError(*error);
    }
    return;
  }
  // A 202 arrives without an error, so it has to be turned into one here. KVUSCheckHandler
  // recognises the unconfirmed address by this error code.
  if (unconfirmedIsError && response && response->status == kKVUSUnconfirmedStatus) {
    dispatchError(cloud::WSError(kKVUSServerErrorDomain, kKVUSUnconfirmedStatus));
    return;
  }
  dispatchSuccess();
}
