#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "devcloud/Http.h"

namespace devcloud {

class DevCloud;

// The partner firm's passport service, its account pages and form routes,
// meant for HTTPS under the partner's test host names (the HTTPS listener's
// certificate names them; clients reach the listener through a host
// override). Sign-in replies are JSON behind the marker "&&&START&&&";
// parameters are read from the query, a form body or a multipart body alike.
//
//   GET  /pass/serviceLogin      sid [callback]; cookies userId and passToken
//        of a live pass token -> code 0 and a new session (re-login), else
//        70016 {"qs", "_sign", "callback"} (the callback defaults to
//        "https://<Host>/sts?sid=<sid>")
//   POST /pass/serviceLoginAuth2 user sid qs _sign callback, pwd or hash
//        (upper-case MD5 of the password), [captCode] -> code 0 with
//        "Location" (the callback with "nonce"), "passToken", "userId" (a
//        number), "nonce", "ssecurity"; or 10001 (qs and _sign not issued
//        together), 20003 (unknown user), 87001 {"captchaUrl"} (captcha
//        demanded, code missing or wrong), 70016 (wrong password), 81003
//        (two-step account: the one-time code follows); each failure with a
//        fresh "qs", "_sign" and "callback"
//   POST /pass/loginStep2        qs _sign code trust -> code 0 as above, or
//        81003 (wrong code) or 10001
//   GET  /sts                    nonce clientSign (Base64 SHA-1 of
//        "nonce=<nonce>&<ssecurity>") -> 200 with "Set-Cookie: serviceToken=...;
//        Domain=<cookie domain>; Path=/", else 401
//   GET  /pass/getCode           a captcha picture (PNG, captchaPicture):
//        icodeType=login draws the code of the account named by "phone" when
//        it wants one, else the code of the last password step that asked for
//        a captcha; nothing asked, no digits
//   GET  /user/profile           clientId token signature, cookies userId
//        and serviceToken of a live session; the signature over
//        "GET&/user/profile&<sorted params>&<ssecurity>" -> {"code": 0,
//        "data": {"userId", "nickname"}}, else 96009 (no session) or 96008
//        (bad signature)
//   GET  /pass/serviceLogin      without "_json": the web sign-in page (HTML),
//        or, for a live pass token in the cookies, a 302 to the callback with
//        "nonce" and "clientSign"
//   POST /pass/serviceLoginAuth2 without "_json" (the web page's form): user
//        pwd sid callback -> "Set-Cookie" userId and passToken and a 302 to the
//        callback with "nonce" and "clientSign"; a wrong pair: the page again
//   GET  /oauth2/authorize       client_id redirect_uri response_type state;
//        the client id and redirect address must be a registered pair (else
//        400, no redirect); cookies userId and passToken (or serviceToken) of
//        a live session -> 302 to the redirect address with "code" in the
//        query (a one-time code the ID service's provider "rv" takes) or
//        "access_token" in the fragment (response type "token"), "state"
//        echoed; otherwise "error" (96009 no session, 10001 bad response
//        type) and "error_description"
//   GET  /oauth2/switchAccounts, /oauth2/userAuthorization  small HTML pages
//   GET  /pass/forgetPassword, /pass/retrieve/prompt  small HTML pages
//   GET  /pass/getCode           icodeType=register&phone: a new 4-digit answer
//        for that number (captchaAnswer), and its picture with those digits
//   POST /pass/sms/quota         address -> 0, or 10017 (not a phone number:
//        an optional "+" and 5 to 20 ASCII digits), 25001 (an account
//        already), 8 (the number's SMS quota of the day is used up)
//   POST /pass/sendPhoneTicket   phone icode -> 87001 unless icode is the
//        number's last register answer (used up either way), 10017, 8; else
//        a 6-digit SMS code "sent" (sentSmsCodes) and counted in the quota
//   POST /pass/user/full/@phone  phone password ticket -> 10017, 25001, 70014
//        (ticket not the number's last SMS code); else a new account named by
//        the number, which signs in by the password road ({"userId"})
//
// Requests are in the cloud's record; any route is replaced per test with
// DevCloud::setHandler. Thread-safe.
class PassportService {
 public:
  static constexpr const char* kTestDomain = "ravoni.test";
  static constexpr const char* kAccountHost = "account.ravoni.test";
  static constexpr const char* kApiHost = "api.account.ravoni.test";
  static constexpr const char* kOpenHost = "open.account.ravoni.test";
  static constexpr const char* kMarker = "&&&START&&&";
  static constexpr const char* kCallbackPath = "/sts";
  static constexpr const char* kCaptchaPath = "/pass/getCode";

  // The host names the HTTPS certificate carries for the partner.
  static std::vector<std::string> testHostNames();
  // The partner's origins as clients reach them on the HTTPS listener's
  // port (each name mapped to 127.0.0.1), and their cookie domain.
  struct TestHosts {
    std::string account, api, open;
    std::string cookieDomain;
  };
  static TestHosts testHosts(int tlsPort);

  struct Account {
    std::string user;  // the account name typed
    std::string password;
    int64_t userId = 0;
    bool twoStep = false;  // a one-time code follows the password
    std::string otpCode = "135790";
    bool captcha = false;  // the password step wants a captcha code
    std::string captchaCode = "4721";
  };

  // A signed-in session as the service keeps it.
  struct Session {
    int64_t userId = 0;
    std::string passToken;
    int64_t nonce = 0;
    std::string ssecurity;
    std::string serviceToken;  // set by the callback
  };

  // Adds the routes as built-in behaviour of `cloud`.
  static std::shared_ptr<PassportService> install(DevCloud& cloud);

  void addAccount(Account account);
  // SMS codes a number may be sent a day (default 5); the clock that tells
  // the day (default the system's).
  void setSmsQuota(int perDay);
  void setClock(std::function<base::Date()> now);
  // The answer of the number's last register captcha; none when none is open.
  std::optional<std::string> captchaAnswer(const std::string& phone) const;
  // Every SMS code sent, by number, in sending order.
  std::map<std::string, std::vector<std::string>> sentSmsCodes() const;
  // An OAuth2 client: its id and its redirect address, compared exactly.
  void registerClient(std::string clientId, std::string redirectUri);
  // The partner user (decimal id) of an unused authorisation code, which it
  // uses up; none for any other text.
  std::optional<std::string> redeemCode(const std::string& code);
  // The partner user of an access token handed out by the authorize page.
  std::optional<int64_t> tokenUser(const std::string& accessToken) const;
  // The domain of the "serviceToken" cookie (default ".ravoni.test").
  void setCookieDomain(std::string domain);
  std::vector<Session> sessions() const;

 private:
  friend struct PassportRoutes;

  // A "qs" handed out, with what it stands for.
  struct Issued {
    std::string sign;
    std::string sid;
    std::string callback;
    std::string user;  // set once the password was right (two-step)
    bool awaitingCode = false;
  };

  mutable std::mutex mutex_;                 // guards everything below
  std::map<std::string, Account> accounts_;  // by account name
  std::map<std::string, Issued> issued_;     // by qs
  std::vector<Session> sessions_;
  std::map<std::string, std::string> clients_;   // client id -> redirect address
  std::map<std::string, int64_t> codes_;         // unused authorisation codes -> user id
  std::map<std::string, int64_t> tokens_;        // access tokens -> user id
  std::map<std::string, std::string> captchas_;  // number -> open register captcha answer
  // The code the last password step asked for, and the seed of its picture.
  std::string loginCaptcha_;
  uint32_t loginCaptchaSeed_ = 0;
  std::map<std::string, std::vector<std::string>> smsCodes_;  // number -> codes sent
  std::map<std::pair<std::string, int64_t>, int> smsSent_;    // (number, day) -> sends
  int smsQuota_ = 5;
  std::function<base::Date()> now_;
  std::string cookieDomain_ = std::string(".") + kTestDomain;
  uint64_t counter_ = 0;
};

}  // namespace devcloud
