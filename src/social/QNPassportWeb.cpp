// The passport client's web roads: the service's sign-in page and single
// sign-on for other applications.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/ui/Application.h"
#include "social/PartnerNetwork.h"
#include "social/PartnerUrl.h"
#include "social/QNPassport.h"
#include "social/detail/PartnerCookie.h"

namespace {

using social::PartnerError;
using social::PassportPageParams;

PartnerError webError(long code, const base::json& userInfo = base::json::object()) {
  return PartnerError(QNPassport::kErrorDomain, code, userInfo);
}

// A missing key, a value of another type and an `info` that is not an object all read as "", since
// find() on other JSON types returns end(). Callers need to test for emptiness only.
std::string nonEmptyText(const base::json& info, const char* key) {
  auto it = info.find(key);
  return it != info.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An absent parameter and one whose value is none look the same to the caller: both give "".
std::string paramOf(const PassportPageParams& params, const std::string& key) {
  for (const auto& [name, value] : params) {
    if (name == key) return value.value_or("");
  }
  return {};
}

// Opens `url` in the calling application when the platform can.
void answerCaller(const std::string& url) {
  auto& application = platform::ui::Application::sharedApplication();
  if (application.canOpenURL(url)) application.openURL(url);
}

}  // namespace

// The lambda captures the code alone and receives the passport as its argument, so it holds no
// pointer of its own to this object.
void QNPassport::failLater(long code) {
  later([code](QNPassport& self) { self.failWithError(webError(code)); });
}

// Reads callbackUrl_ at the moment of opening, so a caller that learns a new callback must store
// it first. The page gets only a weak reference to this passport as its delegate.
void QNPassport::openSignInPage(const std::string& url, const PassportPageParams& params) {
  std::shared_ptr<social::PassportWebPage> page = social::PassportWebPages::open(
      {url, params, {}, callbackUrl_, std::weak_ptr<RPWebViewControllerDelegate>(shared_from_this())});
  if (!page) {
    platform::Console::write("No passport web page is registered");
    failLater(kErrorNoPassword);
  }
}

// Starts a relogin that is expected to end in kCodePasswordNeeded, because that error's user
// information carries the "qs", "_sign" and "callback" the sign-in page needs. Any other error, or
// that code with empty information, is passed on as a plain failure.
void QNPassport::firstStepThenSignInPage(std::string url, PassportPageParams params) {
  std::weak_ptr<QNPassport> weak = weak_from_this();
  doReloginUsingBlock([weak, url = std::move(url), params = std::move(params)](const PartnerError& error) {
    auto self = weak.lock();
    if (!self) return;
    const base::json& info = error.userInfo();
    if (error.code() == kCodePasswordNeeded && info.is_object() && !info.empty()) {
      self->qs_ = nonEmptyText(info, "qs");
      self->sign_ = nonEmptyText(info, "_sign");
      // Must be stored before the page parameters are built and the page is opened, as both read
      // it.
      self->callbackUrl_ = nonEmptyText(info, "callback");
      PassportPageParams pageParams = params;
      // Parameters given by the caller are used as they are; the sid and the fresh callback fill
      // in only when there were none, as when showLoginWebView comes this way.
      if (pageParams.empty()) pageParams = {{"sid", self->sid}, {"callback", self->callbackUrl_}};
      self->openSignInPage(url, pageParams);
      return;
    }
    self->failWithError(error);
  });
}

// A callback already known lets the page open at once; without one, the relogin step has to fetch
// it first.
void QNPassport::showLoginWebView() {
  const std::string page = strAccountDomain() + "/pass/serviceLogin";
  if (!callbackUrl_.empty()) {
    openSignInPage(page, {{"sid", sid}, {"callback", callbackUrl_}});
    return;
  }
  firstStepThenSignInPage(page, {});
}

void QNPassport::showLoginWebViewWithURLAuthParams(const std::string& url, const PassportPageParams& params) {
  if (url.empty()) {
    failLater(kErrorNoPassword);
    return;
  }
  if (!callbackUrl_.empty()) {
    openSignInPage(url, params);
    return;
  }
  firstStepThenSignInPage(url, params);
}

// A query of "sid=a&k=1=2&sid=c" gives just sid=c: the piece with two "=" is skipped, and a
// repeated key overwrites the earlier value in its place. Keys are kept undecoded. None is
// returned for another scheme or when the sid ends up empty.
std::optional<PassportPageParams> QNPassport::ssoParamsOfURL(const std::string& url) {
  std::optional<social::PartnerUrl> parsed = social::PartnerUrl::parse(url);
  if (!parsed || parsed->scheme != kSsoScheme) return std::nullopt;
  PassportPageParams params;
  const std::string& query = parsed->query;
  size_t start = 0;
  while (start <= query.size() && !query.empty()) {
    size_t end = query.find('&', start);
    // The last piece ends at the query's size, so `start` becomes size + 1 and the loop stops; for
    // "sid=a" that is 6 against a size of 5.
    if (end == std::string::npos) end = query.size();
    const std::string piece = query.substr(start, end - start);
    const size_t equals = piece.find('=');
    if (equals != std::string::npos && piece.find('=', equals + 1) == std::string::npos) {
      const std::string key = piece.substr(0, equals);
      std::optional<std::string> value = QNPassportRequest::urlDecode(piece.substr(equals + 1));
      auto it = std::find_if(params.begin(), params.end(), [&key](const auto& entry) { return entry.first == key; });
      if (it != params.end()) {
        // A value that cannot be decoded is stored as none and later reads as "" through paramOf.
        it->second = value;
      } else {
        params.emplace_back(key, value);
      }
    }
    start = end + 1;
  }
  if (paramOf(params, "sid").empty()) return std::nullopt;
  return params;
}

// Returns true once the request is taken up, not when it is finished; the answer to the calling
// application follows from the web page's callbacks.
bool QNPassport::handleOpenURL(const std::string& url) {
  std::optional<PassportPageParams> params = ssoParamsOfURL(url);
  bool registered = false;
  if (params) {
    const std::string scheme = paramOf(*params, "callback_scheme");
    const std::string redirect = paramOf(*params, "redirect_uri");
    for (const auto& client : social::PartnerNetwork::hosts().ssoClients) {
      // The callback scheme and the redirect address must both match the same registered client.
      // An empty scheme never matches, even if a client were listed with one.
      registered = registered || (!scheme.empty() && client.callbackScheme == scheme && client.redirectUri == redirect);
    }
  }
  if (!registered) {
    platform::Console::write("A single-sign-on request that is not registered was refused");
    failLater(kErrorNoPassword);
    return false;
  }
  // Set before either branch, since openAuthorizePage and the later replies read ssoParams_, and
  // isSSO_ decides how the page's outcome is handled.
  isSSO_ = true;
  ssoParams_ = std::move(*params);
  if (isSessionValid()) {
    // With a valid session, a second passport for kSsoSid signs in using the existing pass token,
    // and the authorize page waits for passportDidLogin. It needs its callback address and token
    // before reLogin starts.
    innerPassport_ =
        initWithUserIdSidAndDelegate(userId_, kSsoSid, std::weak_ptr<RPSessionDelegate>(shared_from_this()));
    innerPassport_->setCallbackUrl(social::PartnerNetwork::hosts().account + "/sts?sid=" + kSsoSid);
    innerPassport_->setPassToken(passToken_);
    innerPassport_->reLogin();
  } else {
    openAuthorizePage({});
  }
  return true;
}

void QNPassport::openAuthorizePage(std::vector<platform::net::HTTPCookie> cookies) {
  social::PassportWebPages::open({social::PartnerNetwork::hosts().account + kAuthorizePath, ssoParams_,
                                  std::move(cookies), paramOf(ssoParams_, "redirect_uri"),
                                  std::weak_ptr<RPWebViewControllerDelegate>(shared_from_this())});
}

// This object is the delegate of its own inner passport and takes every callback but the one for
// an invalid or expired session.
bool QNPassport::implements(RPSessionDelegate::Callback callback) const {
  return callback != RPSessionDelegate::Callback::passSessionInvalidOrExpired;
}

void QNPassport::passportDidLogin(QNPassport& passport) {
  // Compares identity, so a report from an inner passport that has since been replaced or released
  // is ignored.
  if (&passport != innerPassport_.get()) return;
  if (passport.sid == kSsoSid) {
    openAuthorizePage({social::detail::partnerCookie("userId", passport.userId()),
                       social::detail::partnerCookie("serviceToken", passport.serviceToken)});
  }
  // It has reported: let it go once this call returns.
  later([](QNPassport& self) { self.innerPassport_.reset(); });
}

void QNPassport::passportFailedWithError(QNPassport& passport, const PartnerError& error) {
  if (&passport != innerPassport_.get()) return;
  platform::Console::write(
      base::stringWithFormat("error code: %d,  description: %@", error.code(), nonEmptyText(error.userInfo(), "desc")));
  if (passport.sid == kSsoSid) isSSO_ = false;
  // Released through later() because the inner passport is the caller here, and resetting it now
  // could destroy it in the middle of its own call.
  later([](QNPassport& self) { self.innerPassport_.reset(); });
}

// Serves two flows, told apart by isSSO_: single sign-on passes the outcome to the calling
// application, while an ordinary sign-in reads the user id and pass token from the cookies and
// goes on to the callback address.
void QNPassport::webViewControllerDidRecieveAuthorizationInfo(social::PassportWebPage&, const base::json& info) {
  if (isSSO_) {
    std::string reply = base::stringWithFormat("%@://authorize?", paramOf(ssoParams_, "callback_scheme"));
    for (const char* key : {"fragment", "query", "url"}) {
      if (std::string part = nonEmptyText(info, key); !part.empty()) {
        reply += part;
        break;
      }
    }
    answerCaller(reply);
    isSSO_ = false;
    return;
  }
  std::optional<std::string> user = getCookiesValueForKeyDomain("userId", "");
  if (!user || user->empty()) {
    platform::Console::write("No user id");
    failWithError(webError(kErrorNoPassword, info));
    return;
  }
  setUserId(*user);
  std::optional<std::string> token = getCookiesValueForKeyDomain("passToken", "");
  if (!token || token->empty()) {
    platform::Console::write("No pass token");
    failWithError(webError(kErrorNoPassword, info));
    return;
  }
  setPassToken(*token);
  auto request = QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL(
      {}, "GET", {}, weak_from_this(), nonEmptyText(info, "url"));
  // Stored before connect(), which may call requestLoading at once, so callbackRequest_ already
  // names this request by then.
  callbackRequest_ = request;
  request->connect();
}

void QNPassport::webViewControllerDidFailWithError(social::PassportWebPage&, const PartnerError& error) {
  failWithError(error);
}

void QNPassport::webViewControllerDidCancel(social::PassportWebPage&) {
  // Outside single sign-on no application is waiting for an answer, so a cancelled page ends here
  // without a failure being reported.
  if (!isSSO_) return;
  answerCaller(
      base::stringWithFormat("%@://authorize?sso_error_user_cancelled=true", paramOf(ssoParams_, "callback_scheme")));
  isSSO_ = false;
}
