#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "social/PartnerError.h"
#include "social/PassportWebPages.h"
#include "social/QNPassportRequest.h"

class QNPassport;

// Hears the outcome of a passport's sign-in roads. Every callback is
// optional: only those implements() names are called. Main thread.
class RPSessionDelegate {
 public:
  enum class Callback { passportDidLogin, failedWithError, passSessionInvalidOrExpired };

  virtual ~RPSessionDelegate() = default;
  virtual bool implements(Callback callback) const = 0;
  // The service token is held: the session is valid.
  virtual void passportDidLogin(QNPassport& /*passport*/) {}
  virtual void passportFailedWithError(QNPassport& /*passport*/, const social::PartnerError& /*error*/) {}
  // A request found no valid session (error -103 "Token expired").
  virtual void passportPassSessionInvalidOrExpired(QNPassport& /*passport*/, const social::PartnerError& /*error*/) {}
};

// The client of the partner firm's passport service for one account and one
// service id ("sid"): the first step (is a password needed?), the password
// step with an optional captcha code, the one-time-code step of two-step
// accounts, the callback that yields the service token, and afterwards
// requests to partner services with the user's cookies and a signature made
// with the session security.
//
// Errors have the domain "QNPassportErrorDomain": -100 no password (or code),
// -101 a sign-in reply that is not one marked JSON object, -102 no service
// token after the callback, -103 no valid session, 10003 a sign-in reply
// without location, pass token, user id or client signature, or whose
// location leaves https or the partner's domain; an HTTP status of 400 or
// more is its own code (reported once: the body of that reply reports
// nothing more); the service's own codes pass through with its reply as user
// information (87001 with the captcha picture when it could be fetched).
//
// Cookies live in the process's jar under the partner cookie domain
// (social::PartnerHosts). Starting a password road removes the partner's
// cookies, never another service's. Stored: the callback address and nonce
// in the standard preferences (RPQNPreferenceUtil), the pass token, service
// token and session security in the keychain.
//
// Outcomes arrive on the main thread through the session delegate, never
// before the starting call has returned. The client keeps no request: each
// keeps itself until its outcome; the owner keeps the client meanwhile.
// Console lines name no password, code or token.
//
// The web roads: the service's sign-in page (social::PassportWebPages) ends
// at the callback address, after which the client takes the "userId" and
// "passToken" cookies the page left and fetches the callback (-100 without
// them). Single sign-on for another application: handleOpenURL takes an
// "rvpassportsso:" URL whose query names "sid", a "callback_scheme" and a
// "redirect_uri" registered together in social::PartnerHosts::ssoClients
// (anything else: false, -100, nothing opened); with a valid session an inner
// client re-signs in for "oauth2.0" and the authorisation page opens with
// its cookies, else the page opens bare; its redirect goes back to the
// calling application as "<callback_scheme>://authorize?<fragment, else
// query, else url>", a cancel as "...?sso_error_user_cancelled=true".
// Main thread.
class QNPassport : public QNPassportRequestDelegate,
                   public RPSessionDelegate,
                   public RPWebViewControllerDelegate,
                   public std::enable_shared_from_this<QNPassport> {
 public:
  static constexpr const char* kErrorDomain = QNPassportRequest::kErrorDomain;
  static constexpr long kErrorNoPassword = -100;
  static constexpr long kErrorMalformedReply = QNPassportRequest::kErrorMalformedReply;
  static constexpr long kErrorNoServiceToken = -102;
  static constexpr long kErrorTokenExpired = -103;
  static constexpr long kErrorBadLoginReply = 10003;
  static constexpr long kCodePasswordNeeded = 70016;
  static constexpr long kCodeCaptcha = 87001;
  // Stored values: preference keys, and keychain services of the secrets.
  static constexpr const char* kPassTokenKey = "RvPassport_PassToken";
  static constexpr const char* kServiceTokenKey = "RvPassport_ServiceToken";
  static constexpr const char* kSSecurityKey = "RvPassport_SSecurity";
  static constexpr const char* kCallbackKey = "RvPassport_Callback";
  static constexpr const char* kNonceKey = "RvPassport_Nonce";
  static constexpr const char* kSsoScheme = "rvpassportsso";
  static constexpr const char* kSsoSid = "oauth2.0";
  static constexpr const char* kAuthorizePath = "/oauth2/authorize";

  // Sets userId and deviceId through their setters (storing their cookies).
  // The device id is the upper-case MD5 of the vendor identifier; "" when
  // there is none.
  static std::shared_ptr<QNPassport> initWithUserIdSidAndDelegate(const std::string& userId, const std::string& sid,
                                                                  std::weak_ptr<RPSessionDelegate> delegate);
  QNPassport() = default;

  // --- properties
  bool forTest = false;
  std::weak_ptr<RPSessionDelegate> sessionDelegate;
  std::string sid;
  std::string serviceToken;
  std::string sSecurity;
  int64_t nonce = 0;
  const std::string& userId() const { return userId_; }
  void setUserId(std::string userId);
  const std::string& deviceId() const { return deviceId_; }
  void setDeviceId(std::string deviceId);
  const std::string& passToken() const { return passToken_; }
  void setPassToken(std::string passToken);
  // "" when unset.
  const std::string& callbackUrl() const { return callbackUrl_; }
  void setCallbackUrl(std::string callbackUrl) { callbackUrl_ = std::move(callbackUrl); }

  // The host root in use: the test one with forTest.
  std::string strAccountDomain() const;
  // "<userId>@<sid>" when both are non-empty.
  std::optional<std::string> uniqueIdentifier() const;

  // The jar under the partner cookie domain, path "/"; nothing unless both
  // texts are non-empty.
  static void setCookiesValueForKey(const std::string& value, const std::string& key);
  // The value of the first cookie of that name whose domain is `domain`
  // exactly (any domain when empty).
  static std::optional<std::string> getCookiesValueForKeyDomain(const std::string& key, const std::string& domain);

  // --- sign-in roads
  void loginWithPasswordEncryptedOrNot(const std::string& password, bool encrypted);
  void loginWithPasswordEncryptedOrNotAndVerifyCode(const std::string& password, bool encrypted,
                                                    const std::string& verifyCode);
  void checkOTPCodeTrustOrNot(const std::string& code, bool trust);
  void reLogin();
  void logOut() { removeAuthData(); }
  bool isSessionValid() const;

  // --- web roads
  void showLoginWebView();
  void showLoginWebViewWithURLAuthParams(const std::string& url, const social::PassportPageParams& params);
  bool handleOpenURL(const std::string& url);
  bool isSSO() const { return isSSO_; }
  const social::PassportPageParams& ssoParams() const { return ssoParams_; }
  // The single-sign-on query reader: pieces at "&", each with exactly two
  // parts at "=" kept (the second percent-decoded; a later key replaces an
  // earlier one in place); none for a URL that is not "rvpassportsso:" with
  // a query holding "sid". Pure.
  static std::optional<social::PassportPageParams> ssoParamsOfURL(const std::string& url);
  // As the delegate of its web pages.
  void webViewControllerDidRecieveAuthorizationInfo(social::PassportWebPage& page, const base::json& info) override;
  void webViewControllerDidFailWithError(social::PassportWebPage& page, const social::PartnerError& error) override;
  void webViewControllerDidCancel(social::PassportWebPage& page) override;
  // As the session delegate of its single-sign-on inner client.
  bool implements(RPSessionDelegate::Callback callback) const override;
  void passportDidLogin(QNPassport& passport) override;
  void passportFailedWithError(QNPassport& passport, const social::PartnerError& error) override;

  // --- requests in the session
  // None (and -103 reported, posted) without a valid session.
  std::shared_ptr<QNPassportRequest> requestWithURLParamsHttpMethodDelegateNeedSignatureCoder(
      const std::string& url, const QNPassportParams& params, const std::string& httpMethod,
      std::weak_ptr<QNPassportRequestDelegate> delegate, bool needSignature, std::shared_ptr<RPEnDecryptCoder> coder);
  // The general starter: relative addresses under the host root, signed
  // whenever a session security is held; none (and -103 posted) when a
  // signature is demanded without one.
  std::shared_ptr<QNPassportRequest> requestWithURLParamsCookiesHttpMethodDelegateNeedSignatureCoder(
      const std::string& url, const QNPassportParams& params, std::vector<platform::net::HTTPCookie> cookies,
      const std::string& httpMethod, std::weak_ptr<QNPassportRequestDelegate> delegate, bool needSignature,
      std::shared_ptr<RPEnDecryptCoder> coder);
  std::optional<std::string> generateSignatureWithMethodRequestUrlParams(const std::string& method,
                                                                         const std::string& requestUrl,
                                                                         const QNPassportParams& params) const;

  // --- storage
  bool loadFromLocalSettings();
  bool saveToLocalSettings();
  void clearLocalSettings();
  void removeAuthData();
  // Removes the partner domain's cookies (and its hosts'), no others.
  void clearCachedCookies();

  // --- as the delegate of its requests
  bool implements(QNPassportRequestDelegate::Callback) const override { return true; }
  void requestLoading(QNPassportRequest& request) override;
  void requestDidReceiveResponse(QNPassportRequest& request, const platform::net::HttpResponse& response) override;
  void requestDidFailWithError(QNPassportRequest* request, const social::PartnerError& error) override;
  void requestDidLoad(QNPassportRequest& request, const QNPassportResult& result) override;
  void requestDidLoadRawResponse(QNPassportRequest& request, const std::string& data) override;

  // --- internal steps
  void doReloginUsingBlock(std::function<void(const social::PartnerError&)> block);
  void doLoginWithPasswordEncryptedOrNotVerifyCode(const std::string& password, bool encrypted,
                                                   const std::string& verifyCode);
  void handlePassportLoginRequest(const QNPassportResult& result);
  void processPassportLoginResponse(const base::json& reply);
  void failWithError(const social::PartnerError& error);
  void notifyTokenExpired(std::weak_ptr<QNPassportRequestDelegate> requestDelegate);

 private:
  // The continuation of the road without a code: on 70016 the password step.
  std::function<void(const social::PartnerError&)> passwordStepAfterFirstStep(std::string password, bool encrypted,
                                                                              std::string verifyCode);
  // The handling of a failed request, whoever raised it.
  void requestFailed(const QNPassportRequest& request, social::PartnerError error);
  void fetchCaptchaThenFail(social::PartnerError error);
  // Runs `step` on a later turn of the main loop, while this object lives.
  void later(std::function<void(QNPassport&)> step);
  // A request whose reply was already reported (an error status, a bad marker).
  bool isSettled(const QNPassportRequest& request);
  void settle(QNPassportRequest& request);
  bool isCallbackRequest(const QNPassportRequest& request) const;
  std::shared_ptr<QNPassportRequest> start(const std::string& path, const QNPassportParams& params,
                                           const std::string& method);

  std::string userId_;
  std::string deviceId_;
  std::string passToken_;
  std::string callbackUrl_;
  std::string qs_;
  std::string sign_;
  std::function<void(const social::PartnerError&)> blockAfterRequest_;
  std::vector<std::weak_ptr<QNPassportRequest>> settled_;
  std::weak_ptr<QNPassportRequest> callbackRequest_;
  bool isSSO_ = false;
  social::PassportPageParams ssoParams_;
  std::shared_ptr<QNPassport> innerPassport_;  // the single-sign-on re-login, until it reports

  void openSignInPage(const std::string& url, const social::PassportPageParams& params);
  void openAuthorizePage(std::vector<platform::net::HTTPCookie> cookies);
  // The first step, then the sign-in page on `url` (the web roads' continuation).
  void firstStepThenSignInPage(std::string url, social::PassportPageParams params);
  void failLater(long code);
};
