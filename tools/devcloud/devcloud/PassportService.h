#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
//   GET  /pass/getCode           a captcha picture (PNG)
//   GET  /user/profile           clientId token signature, cookies userId
//        and serviceToken of a live session; the signature over
//        "GET&/user/profile&<sorted params>&<ssecurity>" -> {"code": 0,
//        "data": {"userId", "nickname"}}, else 96009 (no session) or 96008
//        (bad signature)
//   GET  /pass/forgetPassword, /pass/retrieve/prompt  small HTML pages
//   POST /pass/sms/quota, /pass/sendPhoneTicket, /pass/user/full/@phone
//        -> {"code": 0, "result": "ok"}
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
    std::string user;         // set once the password was right (two-step)
    bool awaitingCode = false;
  };

  mutable std::mutex mutex_;  // guards everything below
  std::map<std::string, Account> accounts_;  // by account name
  std::map<std::string, Issued> issued_;     // by qs
  std::vector<Session> sessions_;
  std::string cookieDomain_ = std::string(".") + kTestDomain;
  uint64_t counter_ = 0;
};

}  // namespace devcloud
