/*
 * Signs a user in to the partner's passport and holds the resulting session. A password sign-in
 * takes three requests: the first step yields signing values, the second posts the password, and
 * the location in its reply is then fetched with a client signature to obtain the service token.
 * Answers arrive through the request delegate methods, which tell the steps apart mainly by
 * address and run a stored block after the first step. The steps share the signing values and
 * tokens as fields, and a new first step replaces the block of the one before.
 */
#include "social/QNPassport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Device.h"
#include "platform/Dispatch.h"
#include "platform/Keychain.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpTransport.h"
#include "social/PartnerNetwork.h"
#include "social/detail/PartnerCookie.h"
#include "social/RPQNEnDecryptUtil.h"
#include "social/RPQNPreferenceUtil.h"

namespace {

using social::PartnerError;

constexpr const char* kServiceLoginPath = "/pass/serviceLogin";
constexpr const char* kLoginAuthPath = "/pass/serviceLoginAuth2";
constexpr const char* kLoginStep2Path = "/pass/loginStep2";

bool endsWith(const std::string& text, std::string_view suffix) {
  // The size test keeps the subtraction from wrapping when the suffix is longer than the text.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The cookie domain without its leading dot.
std::string domainName(const std::string& cookieDomain) {
  return lower(!cookieDomain.empty() && cookieDomain[0] == '.' ? cookieDomain.substr(1) : cookieDomain);
}

// The added dot makes whole labels match: within "b.c", "a.b.c" passes and "ab.c" does not. Both
// arguments must already be lower case.
bool isWithinDomain(const std::string& host, const std::string& domain) {
  if (domain.empty()) return false;
  return host == domain || endsWith(host, "." + domain);
}

// The host of an http(s) address, lower case; "" when it has none or carries
// user information (which would hide the real host).
std::string hostOf(const std::string& address) {
  size_t scheme = address.find("://");
  if (scheme == std::string::npos) return {};
  size_t start = scheme + 3;
  size_t end = address.find_first_of("/?#", start);
  std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos) return {};
  return lower(authority.substr(0, authority.find(':')));
}

// Matched on the end of the address, so it holds for the normal and the test root alike.
bool isLoginStep(const QNPassportRequest& request) {
  return endsWith(request.url(), kLoginAuthPath) || endsWith(request.url(), kLoginStep2Path);
}

bool isFirstStep(const QNPassportRequest& request) { return endsWith(request.url(), kServiceLoginPath); }

PartnerError passportError(long code, const base::json& userInfo = base::json::object()) {
  return PartnerError(QNPassport::kErrorDomain, code, userInfo);
}

PartnerError malformedReply() {
  return passportError(QNPassport::kErrorMalformedReply, {{PartnerError::kLocalizedDescriptionKey,
                                                           "the passport's reply is not one marked JSON object"}});
}

// A non-empty text under `key`; "" otherwise.
std::string textAt(const base::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A reply's object, when it is one with entries.
const base::json* objectOf(const QNPassportResult& result) {
  const auto* object = std::get_if<base::json>(&result);
  // An empty object counts as no reply, so a non-null answer has entries. The pointer leads into
  // `result` and must not outlive it.
  return object != nullptr && object->is_object() && !object->empty() ? object : nullptr;
}

size_t markerCount(const std::string& data) {
  size_t count = 0;
  const std::string marker = QNPassportRequest::kMarker;
  // Each search starts after the whole previous marker, so overlapping matches are not counted.
  for (size_t at = data.find(marker); at != std::string::npos; at = data.find(marker, at + marker.size())) ++count;
  return count;
}

// The device's id for the passport: the vendor identifier's MD5.
std::string passportDeviceId() {
  std::optional<std::string> vendor = platform::Device::identifierForVendor();
  return RPQNEnDecryptUtil::md5String(vendor.value_or("")).value_or("");
}

}  // namespace

namespace social::detail {

platform::net::HTTPCookie partnerCookie(const std::string& name, const std::string& value) {
  // Read anew for each cookie, so cookies made after a configure() carry the new domain.
  const social::PartnerHosts hosts = social::PartnerNetwork::hosts();
  platform::net::HTTPCookie cookie;
  cookie.name = name;
  cookie.value = value;
  cookie.domain = lower(hosts.cookieDomain);
  cookie.path = "/";
  cookie.originURL = hosts.account;
  return cookie;
}

}  // namespace social::detail

using social::detail::partnerCookie;

std::shared_ptr<QNPassport> QNPassport::initWithUserIdSidAndDelegate(const std::string& userId, const std::string& sid,
                                                                     std::weak_ptr<RPSessionDelegate> delegate) {
  auto passport = std::make_shared<QNPassport>();
  // The setters are used because they also write the cookies that the sign-in steps rely on.
  passport->setUserId(userId);
  passport->sid = sid;
  passport->sessionDelegate = std::move(delegate);
  passport->forTest = false;
  passport->setDeviceId(passportDeviceId());
  return passport;
}

void QNPassport::setUserId(std::string userId) {
  userId_ = std::move(userId);
  setCookiesValueForKey(userId_, "userId");
}

void QNPassport::setDeviceId(std::string deviceId) {
  deviceId_ = std::move(deviceId);
  setCookiesValueForKey(deviceId_, "deviceId");
}

void QNPassport::setPassToken(std::string passToken) {
  passToken_ = std::move(passToken);
  setCookiesValueForKey(passToken_, "passToken");
}

std::string QNPassport::strAccountDomain() const {
  const social::PartnerHosts hosts = social::PartnerNetwork::hosts();
  return forTest ? hosts.accountTest : hosts.account;
}

std::optional<std::string> QNPassport::uniqueIdentifier() const {
  // User "42" with sid "abc" gives "42@abc", the account under which per-service settings are
  // kept. Without both parts there is no such account, and loading and saving answer false.
  if (userId_.empty() || sid.empty()) return std::nullopt;
  return base::stringWithFormat("%@@%@", userId_, sid);
}

void QNPassport::setCookiesValueForKey(const std::string& value, const std::string& key) {
  // An empty value writes nothing, so a cookie set earlier under the same key stays;
  // clearCachedCookies() is what removes cookies.
  if (value.empty() || key.empty()) return;
  platform::net::CookieStorage::sharedHTTPCookieStorage().setCookie(partnerCookie(key, value));
}

std::optional<std::string> QNPassport::getCookiesValueForKeyDomain(const std::string& key, const std::string& domain) {
  for (const auto& cookie : platform::net::CookieStorage::sharedHTTPCookieStorage().cookies()) {
    // An empty domain accepts a cookie from any domain; otherwise the text must match exactly, a
    // leading dot included. The first match in the jar's order wins.
    if (cookie.name == key && (domain.empty() || cookie.domain == domain)) return cookie.value;
  }
  return std::nullopt;
}

// This looks only at whether the three values are present; whether the service still accepts them
// shows in its replies.
bool QNPassport::isSessionValid() const { return !userId_.empty() && !passToken_.empty() && !serviceToken.empty(); }

// Puts a step on the main queue, so that a failure found at once is not reported from inside the
// call that caused it. The step is dropped if the client has gone by then.
void QNPassport::later(std::function<void(QNPassport&)> step) {
  std::weak_ptr<QNPassport> weak = weak_from_this();
  platform::mainQueue().async([weak, step = std::move(step)] {
    if (auto self = weak.lock()) step(*self);
  });
}

// --- sign-in roads

std::function<void(const PartnerError&)> QNPassport::passwordStepAfterFirstStep(std::string password, bool encrypted,
                                                                                std::string verifyCode) {
  // The block ends up in blockAfterRequest_ of this same object, so a strong capture would form a
  // cycle and keep the client alive.
  std::weak_ptr<QNPassport> weak = weak_from_this();
  return
      [weak, password = std::move(password), encrypted, verifyCode = std::move(verifyCode)](const PartnerError& error) {
        auto self = weak.lock();
        if (!self) return;
        const base::json& info = error.userInfo();
        // Here the first step's refusal is the expected answer: it carries the values that the
        // password step has to send back. The same code without information, or another code, ends
        // the sign-in as a failure.
        if (error.code() == kCodePasswordNeeded && !info.empty()) {
          self->qs_ = textAt(info, "qs");
          self->sign_ = textAt(info, "_sign");
          self->callbackUrl_ = textAt(info, "callback");
          self->doLoginWithPasswordEncryptedOrNotVerifyCode(password, encrypted, verifyCode);
          return;
        }
        self->failWithError(error);
      };
}

void QNPassport::loginWithPasswordEncryptedOrNot(const std::string& password, bool encrypted) {
  if (password.empty()) {
    later([](QNPassport& self) { self.failWithError(passportError(kErrorNoPassword)); });
    return;
  }
  // Cleared before the first step, so no token or callback address of an earlier sign-in goes out
  // with it. The user id and sid stay, as the password step needs them.
  removeAuthData();
  doReloginUsingBlock(passwordStepAfterFirstStep(password, encrypted, ""));
}

void QNPassport::loginWithPasswordEncryptedOrNotAndVerifyCode(const std::string& password, bool encrypted,
                                                              const std::string& verifyCode) {
  if (password.empty() || verifyCode.empty()) {
    later([](QNPassport& self) { self.failWithError(passportError(kErrorNoPassword)); });
    return;
  }
  // Signing values left by an earlier reply allow the first step to be skipped. This is the path
  // of a retry after a captcha error, since requestFailed() keeps the values that came with that
  // error.
  if (!qs_.empty() && !sign_.empty()) {
    doLoginWithPasswordEncryptedOrNotVerifyCode(password, encrypted, verifyCode);
    return;
  }
  // The cookies set while the captcha picture was fetched stay.
  doReloginUsingBlock(passwordStepAfterFirstStep(password, encrypted, verifyCode));
}

void QNPassport::reLogin() {
  if (passToken_.empty()) {
    later([](QNPassport& self) { self.notifyTokenExpired({}); });
    return;
  }
  std::weak_ptr<QNPassport> weak = weak_from_this();
  doReloginUsingBlock([weak](const PartnerError& error) {
    auto self = weak.lock();
    if (!self) return;
    // Code 0 marks a first step that succeeded: requestDidLoad() wraps the reply as user
    // information. With a pass token in place that reply is itself the sign-in reply, so it is
    // handled like the password step's.
    if (error.code() == 0) {
      self->handlePassportLoginRequest(error.userInfo());
    } else {
      self->failWithError(error);
    }
  });
}

std::shared_ptr<QNPassportRequest> QNPassport::start(const std::string& path, const QNPassportParams& params,
                                                     const std::string& method) {
  // No cookies are handed over here, so a sign-in step depends on those the setters put in the
  // shared jar. This client is the delegate, which brings the answer back to the methods below.
  return requestWithURLParamsCookiesHttpMethodDelegateNeedSignatureCoder(path, params, {}, method, weak_from_this(),
                                                                         false, nullptr);
}

void QNPassport::doReloginUsingBlock(std::function<void(const PartnerError&)> block) {
  // Stored before the request starts, because the answer finds its continuation only here. It
  // stays in place until the next first step replaces it.
  blockAfterRequest_ = std::move(block);
  QNPassportParams params{{"sid", sid}, {"_json", "true"}};
  if (!callbackUrl_.empty()) params.set("callback", callbackUrl_);
  // Written again because removeAuthData() may just have emptied the jar of the partner's cookies,
  // this one included.
  setCookiesValueForKey(deviceId_, "deviceId");
  start(kServiceLoginPath, params, "GET");
}

void QNPassport::doLoginWithPasswordEncryptedOrNotVerifyCode(const std::string& password, bool encrypted,
                                                             const std::string& verifyCode) {
  QNPassportParams params;
  // A value the service did not hand out is left out alone; the rest still go.
  for (const auto& [key, value] : {std::pair<const char*, std::string>{"user", userId_},
                                   {"sid", sid},
                                   {"callback", callbackUrl_},
                                   {"qs", qs_},
                                   {"_sign", sign_}}) {
    if (!value.empty()) params.set(key, value);
  }
  params.set("_json", std::string("true"));
  // The password goes out as given either way; the flag only chooses the key it is sent under.
  params.set(encrypted ? "hash" : "pwd", password);
  if (!verifyCode.empty()) params.set("captCode", verifyCode);
  setCookiesValueForKey(deviceId_, "deviceId");
  start(kLoginAuthPath, params, "POST");
}

void QNPassport::checkOTPCodeTrustOrNot(const std::string& code, bool trust) {
  QNPassportParams params;
  // Sends back qs_ and sign_ as the latest reply left them, so this step belongs after a password
  // step. `trust` is sent as a word, so the empty test below does not drop a false.
  for (const auto& [key, value] : {std::pair<const char*, std::string>{"user", userId_},
                                   {"sid", sid},
                                   {"callback", callbackUrl_},
                                   {"qs", qs_},
                                   {"_sign", sign_},
                                   {"code", code},
                                   {"trust", trust ? "true" : "false"},
                                   {"_json", "true"}}) {
    if (!value.empty()) params.set(key, value);
  }
  start(kLoginStep2Path, params, "POST");
}

// --- the sign-in reply

void QNPassport::handlePassportLoginRequest(const QNPassportResult& result) {
  const base::json* reply = objectOf(result);
  if (reply == nullptr) {
    failWithError(malformedReply());
    return;
  }
  processPassportLoginResponse(*reply);
}

// Checks the reply piece by piece and stops with kErrorBadLoginReply at the first one missing:
// location, pass token, user id, client signature. What was stored before the stop stays stored,
// so a reply without a user id still leaves its pass token set. When all are there, the callback
// request goes out, and its answer brings the service token.
void QNPassport::processPassportLoginResponse(const base::json& reply) {
  // An absent or empty value keeps the earlier one, so a later step still has something to send.
  if (std::string qs = textAt(reply, "qs"); !qs.empty()) qs_ = qs;
  if (std::string sign = textAt(reply, "_sign"); !sign.empty()) sign_ = sign;
  if (std::string callback = textAt(reply, "callback"); !callback.empty()) callbackUrl_ = callback;

  std::string location = textAt(reply, "Location");
  if (location.empty()) location = textAt(reply, "location");
  if (location.empty()) {
    platform::Console::write("No auth location, password mistakes.");
    failWithError(passportError(kErrorBadLoginReply));
    return;
  }
  // A bare path is put under the account root. The host test has to come after this join: a
  // location such as ".x/y" would lengthen the host name itself, and only the joined address shows
  // that.
  if (!startsWith(location, "http")) location = strAccountDomain() + location;
  // The pass token's cookies go with the callback request: only to the
  // partner's own hosts, and only over TLS.
  if (!startsWith(lower(location), "https://") ||
      !isWithinDomain(hostOf(location), domainName(social::PartnerNetwork::hosts().cookieDomain))) {
    platform::Console::write("The auth location leaves the partner's https hosts.");
    failWithError(passportError(kErrorBadLoginReply));
    return;
  }

  std::string passToken = textAt(reply, "passToken");
  if (passToken.empty()) {
    platform::Console::write("No pass token");
    failWithError(passportError(kErrorBadLoginReply));
    return;
  }
  setPassToken(passToken);

  auto user = reply.find("userId");
  std::string userText;
  // The id may be a number or a text: 42 and "42" both give "42". Any other kind, a fraction
  // included, leaves the text empty and counts as missing.
  if (user != reply.end() && user->is_number_integer()) userText = std::to_string(user->get<int64_t>());
  if (user != reply.end() && user->is_string()) userText = user->get<std::string>();
  if (userText.empty()) {
    platform::Console::write("No user id");
    failWithError(passportError(kErrorBadLoginReply));
    return;
  }
  setUserId(userText);
  // Zeroed first, so a reply without a nonce does not keep the previous sign-in's. A text that
  // does not begin with a number also gives 0, through strtoll.
  nonce = 0;
  if (auto value = reply.find("nonce"); value != reply.end()) {
    if (value->is_number_integer()) nonce = value->get<int64_t>();
    if (value->is_string()) nonce = std::strtoll(value->get<std::string>().c_str(), nullptr, 10);
  }
  sSecurity = textAt(reply, "ssecurity");

  // The signature covers the nonce alone, with no method or address, and uses the security read
  // just above, so both have to be stored by now.
  QNPassportParams signedParams{{"nonce", std::to_string(nonce)}};
  std::optional<std::string> clientSign = QNPassportRequest::generateSignatureWithMethodRequestUrlParamsSecurity(
      std::nullopt, std::nullopt, signedParams, sSecurity);
  if (!clientSign) {
    platform::Console::write("failed to get client sign");
    failWithError(passportError(kErrorBadLoginReply));
    return;
  }
  auto request = QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL(
      QNPassportParams{{"clientSign", *clientSign}}, "GET", {}, weak_from_this(), location);
  // Noted before connect(), so that isCallbackRequest() knows the request when its first answer
  // arrives, even if the location does not begin with callbackUrl_.
  callbackRequest_ = request;
  request->connect();
}

// --- requests

std::shared_ptr<QNPassportRequest> QNPassport::requestWithURLParamsHttpMethodDelegateNeedSignatureCoder(
    const std::string& url, const QNPassportParams& params, const std::string& httpMethod,
    std::weak_ptr<QNPassportRequestDelegate> delegate, bool needSignature, std::shared_ptr<RPEnDecryptCoder> coder) {
  if (!isSessionValid()) {
    // The null returned below gives no reason; the reason follows on the main queue, to the
    // session delegate and to the delegate passed in.
    later([delegate](QNPassport& self) { self.notifyTokenExpired(delegate); });
    return nullptr;
  }
  // The user id and the service token are attached to this one request as its own cookies instead
  // of being written to the shared jar here.
  std::vector<platform::net::HTTPCookie> cookies = {partnerCookie("userId", userId_),
                                                    partnerCookie("serviceToken", serviceToken)};
  return requestWithURLParamsCookiesHttpMethodDelegateNeedSignatureCoder(
      url, params, std::move(cookies), httpMethod, std::move(delegate), needSignature, std::move(coder));
}

std::shared_ptr<QNPassportRequest> QNPassport::requestWithURLParamsCookiesHttpMethodDelegateNeedSignatureCoder(
    const std::string& url, const QNPassportParams& params, std::vector<platform::net::HTTPCookie> cookies,
    const std::string& httpMethod, std::weak_ptr<QNPassportRequestDelegate> delegate, bool needSignature,
    std::shared_ptr<RPEnDecryptCoder> coder) {
  // The security comes from a sign-in reply or from saved settings. A request that needs a
  // signature is refused without it, in the same way as one without a valid session.
  if (needSignature && sSecurity.empty()) {
    later([delegate](QNPassport& self) { self.notifyTokenExpired(delegate); });
    return nullptr;
  }
  // A relative path gets its root here, so a change of forTest applies to requests made
  // afterwards.
  const std::string address = startsWith(url, "http") ? url : strAccountDomain() + url;
  auto request = QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL(
      params, httpMethod, std::move(cookies), std::move(delegate), address);
  request->cryptWithCoderAndSignWithSecurity(std::move(coder), sSecurity);
  request->connect();
  return request;
}

std::optional<std::string> QNPassport::generateSignatureWithMethodRequestUrlParams(
    const std::string& method, const std::string& requestUrl, const QNPassportParams& params) const {
  return QNPassportRequest::generateSignatureWithMethodRequestUrlParamsSecurity(method, requestUrl, params, sSecurity);
}

// --- outcomes

void QNPassport::failWithError(const PartnerError& error) {
  // The lock keeps the delegate alive during the call. If it has gone or does not implement the
  // callback, the failure is dropped silently.
  auto delegate = sessionDelegate.lock();
  if (delegate && delegate->implements(RPSessionDelegate::Callback::failedWithError)) {
    delegate->passportFailedWithError(*this, error);
  }
}

// Tells two listeners: the session delegate and the delegate of the refused request. The latter
// gets a null request because none was made. reLogin() passes an empty pointer, so there only the
// session delegate hears it.
void QNPassport::notifyTokenExpired(std::weak_ptr<QNPassportRequestDelegate> requestDelegate) {
  const PartnerError error =
      passportError(kErrorTokenExpired, {{PartnerError::kLocalizedDescriptionKey, "Token expired"}});
  auto delegate = sessionDelegate.lock();
  if (delegate && delegate->implements(RPSessionDelegate::Callback::passSessionInvalidOrExpired)) {
    delegate->passportPassSessionInvalidOrExpired(*this, error);
  }
  auto listener = requestDelegate.lock();
  if (listener && listener->implements(QNPassportRequestDelegate::Callback::didFailWithError)) {
    listener->requestDidFailWithError(nullptr, error);
  }
}

// A settled request has had its failure reported, while further callbacks for it may still arrive.
// Weak pointers are kept instead of bare addresses, so a new request placed at a freed one's
// address is not mistaken for it; entries of released requests are swept out on each check.
bool QNPassport::isSettled(const QNPassportRequest& request) {
  settled_.erase(std::remove_if(settled_.begin(), settled_.end(), [](const auto& weak) { return weak.expired(); }),
                 settled_.end());
  return std::any_of(settled_.begin(), settled_.end(),
                     [&request](const auto& weak) { return weak.lock().get() == &request; });
}

void QNPassport::settle(QNPassportRequest& request) { settled_.push_back(request.weak_from_this()); }

bool QNPassport::isCallbackRequest(const QNPassportRequest& request) const {
  // The one this client started, wherever the reply's location pointed.
  return callbackRequest_.lock().get() == &request ||
         (!callbackUrl_.empty() && startsWith(request.url(), callbackUrl_));
}

void QNPassport::requestLoading(QNPassportRequest&) { platform::Console::write("request start loading"); }

void QNPassport::requestDidReceiveResponse(QNPassportRequest& request, const platform::net::HttpResponse& response) {
  platform::Console::write(
      base::stringWithFormat("request did receive response, status code: %d", static_cast<int>(response.status)));
  // The status becomes the error's code, for example 503. Settling the request keeps its body or a
  // following failure from being reported a second time. Such a status goes to the session
  // delegate directly, even for a first step, whose stored block does not run.
  if (response.status >= 400) {
    settle(request);
    failWithError(passportError(response.status));
    return;
  }
  if (!isCallbackRequest(request)) return;
  const base::Date now = platform::Clock::current().now();
  // Reads the service token from the callback answer's own headers. HTTP header names ignore case,
  // hence the lower-casing. If several cookies of that name are set, the last one counts.
  for (const auto& [name, value] : response.headers) {
    if (lower(name) != "set-cookie") continue;
    auto cookie =
        platform::net::CookieStorage::parseSetCookie(value, response.url.empty() ? request.url() : response.url, now);
    if (cookie.ok() && cookie.value().name == "serviceToken") serviceToken = cookie.value().value;
  }
}

void QNPassport::requestDidLoadRawResponse(QNPassportRequest& request, const std::string& data) {
  // The service puts exactly one marker before every sign-in reply.
  if (isSettled(request) || !(isFirstStep(request) || isLoginStep(request)) || markerCount(data) == 1) return;
  // Settled before the failure is passed on, so a parsed result of the same reply that reaches
  // requestDidLoad() afterwards is ignored.
  settle(request);
  requestFailed(request, malformedReply());
}

void QNPassport::requestDidLoad(QNPassportRequest& request, const QNPassportResult& result) {
  if (isSettled(request)) return;
  if (isLoginStep(request)) {
    handlePassportLoginRequest(result);
    return;
  }
  if (isFirstStep(request)) {
    const base::json* reply = objectOf(result);
    if (reply == nullptr) {
      requestFailed(request, malformedReply());
      return;
    }
    // Success travels as an error with code 0 that carries the reply, so the block has a single
    // kind of argument to test. Running a copy matters: the block may start another first step,
    // which overwrites blockAfterRequest_ while it is still executing.
    if (auto block = blockAfterRequest_) block(passportError(0, *reply));
    return;
  }
  if (!isCallbackRequest(request)) return;
  if (serviceToken.empty()) {
    // One set on the way (by a redirect) is in the jar for the callback's address.
    for (const auto& cookie : platform::net::CookieStorage::sharedHTTPCookieStorage().cookiesForURL(request.url())) {
      // The jar is consulted only when the headers gave no token, and the first match is kept.
      if (cookie.name == "serviceToken" && serviceToken.empty()) serviceToken = cookie.value;
    }
  }
  if (!serviceToken.empty()) {
    auto delegate = sessionDelegate.lock();
    if (delegate && delegate->implements(RPSessionDelegate::Callback::passportDidLogin)) {
      delegate->passportDidLogin(*this);
    }
    return;
  }
  // An object that the callback answered goes along as user information, so the delegate can see
  // what the service said instead of sending a token.
  const base::json* reply = objectOf(result);
  failWithError(passportError(kErrorNoServiceToken, reply != nullptr ? *reply : base::json::object()));
}

void QNPassport::requestDidFailWithError(QNPassportRequest* request, const PartnerError& error) {
  platform::Console::write(
      base::stringWithFormat("request did fail with error code: %d", static_cast<int>(error.code())));
  // Without a request there is no address to tell the step by, so the error goes straight to the
  // session delegate.
  if (request == nullptr) {
    failWithError(error);
    return;
  }
  if (isSettled(*request)) return;
  requestFailed(*request, error);
}

// Sends a failure where its step needs it. A first step's goes to the stored block, which may take
// it as the cue to send the password. A login step's first gives up its signing values, which a
// retry with a captcha or a code has to return, and then reaches the delegate, by way of the
// picture when a captcha is asked for. Other failures are reported as they are.
void QNPassport::requestFailed(const QNPassportRequest& request, PartnerError error) {
  if (isFirstStep(request)) {
    if (auto block = blockAfterRequest_) block(error);
    return;
  }
  if (!isLoginStep(request)) {
    failWithError(error);
    return;
  }
  const base::json& info = error.userInfo();
  if (std::string qs = textAt(info, "qs"); !qs.empty()) qs_ = qs;
  if (std::string sign = textAt(info, "_sign"); !sign.empty()) sign_ = sign;
  if (std::string callback = textAt(info, "callback"); !callback.empty()) callbackUrl_ = callback;
  if (error.code() == kCodeCaptcha) {
    // `info` refers into `error`, so it must not be read after this move.
    fetchCaptchaThenFail(std::move(error));
    return;
  }
  failWithError(error);
}

void QNPassport::fetchCaptchaThenFail(PartnerError error) {
  // A path on the passport host only: the fetch carries the partner's cookies.
  const std::string captchaUrl = textAt(error.userInfo(), "captchaUrl");
  // Exactly one leading "/" is accepted: "/a" is fetched from the account root, while "//h/a", a
  // full address or a missing value reports the error without a picture.
  if (!startsWith(captchaUrl, "/") || startsWith(captchaUrl, "//")) {
    failWithError(error);
    return;
  }
  platform::net::HttpRequest fetch;
  fetch.url = strAccountDomain() + captchaUrl;
  fetch.timeoutSeconds = QNPassportRequest::kTimeoutSeconds;
  fetch.maxBodyBytes = QNPassportRequest::kMaxReplyBytes;
  std::weak_ptr<QNPassport> weak = weak_from_this();
  social::PartnerNetwork::passportTransport()
      ->dataTask(std::move(fetch),
                 [weak, error = std::move(error)](const platform::net::HttpResponse& response,
                                                  const std::optional<base::Error>& failure) mutable {
                   auto self = weak.lock();
                   if (!self) return;
                   // The picture is an extra. A transport failure, a status other than 200 or data
                   // that does not decode still ends in failWithError() below, only without
                   // captImage, so the delegate hears of the captcha in each case.
                   if (!failure && response.status == 200) {
                     auto image = platform::graphics::Image::fromData(response.body);
                     if (image.ok()) {
                       error.setCaptImage(std::make_shared<const platform::graphics::Image>(std::move(image.value())));
                     }
                   }
                   self->failWithError(error);
                 })
      ->resume();
}

// --- storage

bool QNPassport::loadFromLocalSettings() {
  std::optional<std::string> unique = uniqueIdentifier();
  if (!unique) return false;
  platform::Keychain& keychain = platform::Keychain::shared();
  // An entry that is missing or cannot be read comes back as "", which then replaces the field's
  // current value.
  auto secret = [&](const char* key, const std::string& account) {
    auto value = keychain.string(key, account, "");
    return value.ok() ? value.value() : std::string();
  };
  // The pass token is stored under the user id alone and the other values under user and sid, so
  // several services of one user share it. Going through the setter restores its cookie as well.
  setPassToken(secret(kPassTokenKey, userId_));
  std::optional<base::json> callback = RPQNPreferenceUtil::getKeyUserId(kCallbackKey, *unique);
  callbackUrl_ = callback && callback->is_string() ? callback->get<std::string>() : std::string();
  serviceToken = secret(kServiceTokenKey, *unique);
  sSecurity = secret(kSSecurityKey, *unique);
  nonce = RPQNPreferenceUtil::getLongLongKeyUserId(kNonceKey, *unique);
  // sSecurity does not count here: after a true answer it may still be empty, and requests that
  // need a signature are then refused as expired.
  return !serviceToken.empty() && !passToken_.empty();
}

bool QNPassport::saveToLocalSettings() {
  std::optional<std::string> unique = uniqueIdentifier();
  if (!unique) return false;
  platform::Keychain& keychain = platform::Keychain::shared();
  bool kept = true;
  auto keep = [&](const char* key, const std::string& account, const std::string& value) {
    if (value.empty()) return false;
    // The write stands before `kept` in the condition, so one failed write does not make the later
    // ones be skipped.
    kept = keychain.setString(value, key, account, "").ok() && kept;
    return true;
  };
  RPQNPreferenceUtil::setKeyValueUserIdSyncWrite(kCallbackKey, base::json(callbackUrl_), *unique, true);
  const bool haveService = keep(kServiceTokenKey, *unique, serviceToken);
  const bool haveSecurity = keep(kSSecurityKey, *unique, sSecurity);
  const bool havePass = keep(kPassTokenKey, userId_, passToken_);
  RPQNPreferenceUtil::setLongLongKeyValueUserIdSyncWrite(kNonceKey, nonce, *unique, true);
  // True only when all three secrets were present and each was written. The callback address and
  // nonce go to the preferences, and their outcome is not part of the answer.
  return haveService && haveSecurity && havePass && kept;
}

void QNPassport::clearLocalSettings() {
  const std::string unique = uniqueIdentifier().value_or("");
  // The secrets' keys are blanked in the preferences too, although loading reads those secrets
  // from the keychain alone.
  for (const char* key : {kCallbackKey, kServiceTokenKey, kSSecurityKey}) {
    RPQNPreferenceUtil::setKeyValueUserIdSyncWrite(key, base::json(""), unique, true);
  }
  RPQNPreferenceUtil::setKeyValueUserIdSyncWrite(kPassTokenKey, base::json(""), userId_, true);
  RPQNPreferenceUtil::setLongLongKeyValueUserIdSyncWrite(kNonceKey, 0, unique, true);
  platform::Keychain& keychain = platform::Keychain::shared();
  // Keychain entries are named by account, so without both user id and sid there is none to remove
  // here. The pass token below needs only the user id.
  if (!unique.empty()) {
    (void)keychain.remove(kServiceTokenKey, unique, "");
    (void)keychain.remove(kSSecurityKey, unique, "");
  }
  if (!userId_.empty()) (void)keychain.remove(kPassTokenKey, userId_, "");
}

// Forgets the sign-in but keeps userId_, sid and deviceId_: clearLocalSettings() needs the first
// two to find the stored entries, and the next sign-in sends all three.
void QNPassport::removeAuthData() {
  passToken_.clear();
  serviceToken.clear();
  qs_.clear();
  sign_.clear();
  callbackUrl_.clear();
  sSecurity.clear();
  nonce = 0;
  clearCachedCookies();
  clearLocalSettings();
}

void QNPassport::clearCachedCookies() {
  const std::string domain = domainName(social::PartnerNetwork::hosts().cookieDomain);
  auto& jar = platform::net::CookieStorage::sharedHTTPCookieStorage();
  for (const auto& cookie : jar.cookies()) {
    // Covers the partner's whole domain, so the user and device id cookies go as well;
    // doReloginUsingBlock() writes the device's back. domainName() makes ".x" and "x" compare
    // alike, and cookies of other domains stay.
    if (isWithinDomain(domainName(cookie.domain), domain)) jar.deleteCookie(cookie);
  }
}
