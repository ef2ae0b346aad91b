#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Error.h"
#include "screens/partner/ZRRVWebViewController.h"

class ZRRVAuthViewController;

// Hears the outcome of the authorisation page, once.
class ZRRVAuthViewControllerDelegate {
 public:
  virtual ~ZRRVAuthViewControllerDelegate() = default;
  // The redirect's parameters.
  virtual void authViewControllerSuccessWithResponse(ZRRVAuthViewController& page,
                                                     const std::map<std::string, std::string>& response) = 0;
  virtual void authViewControllerFailedWithError(ZRRVAuthViewController& page, const base::Error& error) = 0;
};

// The partner's OAuth2 authorisation page, pushed over the login screens once
// the native login succeeded (its session cookies let the page in). It loads
// the account host's "/oauth2/authorize" with the client id, redirect
// address, response type ("code" or "token"), locale and a random "state",
// every value percent-encoded; without an id or redirect address, the bare
// page. Requests it watches:
//   - the redirect address (same scheme, host, port and path): the outcome;
//   - "/oauth2/switchAccounts" on the account host: the page pops itself;
//   - "/oauth2/userAuthorization" on the account host: the indicator spins.
// Token mode reads the redirect's fragment, code mode its query. Any "error"
// (its integer, or -1 when it is none or 0), a missing code or token, or a
// "state" that is not the one sent fails in "RvPassportSDKErrorDomain" with
// "error_description" as the message; otherwise the parameters succeed. The
// delegate hears at most one outcome. The left button cancels the sign-in.
// Main thread.
class ZRRVAuthViewController : public ZRRVWebViewController {
 public:
  UI_CONTROLLER_CLASS(ZRRVAuthViewController, ZRRVWebViewController)
  static constexpr const char* kErrorDomain = "RvPassportSDKErrorDomain";
  static constexpr const char* kAuthorizePath = "/oauth2/authorize";
  static constexpr const char* kSwitchAccountsPath = "/oauth2/switchAccounts";
  static constexpr const char* kUserAuthorizationPath = "/oauth2/userAuthorization";
  static constexpr long kErrorUnreadable = -1;

  ZRRVAuthViewController(std::string appID, std::string redirectUrl)
      : appID(std::move(appID)), redirectUrl(std::move(redirectUrl)) {}
  static std::shared_ptr<ZRRVAuthViewController> initWithAppidRedirectUrl(std::string appID, std::string redirectUrl) {
    return std::make_shared<ZRRVAuthViewController>(std::move(appID), std::move(redirectUrl));
  }

  std::weak_ptr<ZRRVAuthViewControllerDelegate> delegate;
  uint64_t authMode = 0;
  const std::string appID;
  const std::string redirectUrl;
  // The "state" the page sends; drawn when the page is made.
  const std::string& state() const { return state_; }

  bool leftBarAction() const override { return false; }
  std::optional<std::string> loadWholeURLString() override;
  bool shouldStartLoadWithRequest(const platform::web::URLRequest& request) override;
  void didFinishedAuthWithRequest(const platform::web::URLRequest& request);

  // "a=1&b=2" to {a: 1, b: 2}: pieces at "&", each at "=" (the first part
  // the key, the last the value; a piece without "=" maps to itself; a later
  // key replaces an earlier one); nothing is decoded. Pure.
  static std::map<std::string, std::string> responseFromqueryString(std::string_view query);
  // Whether `address` is `redirect` itself: the same scheme and host (any
  // case), port and path, whatever its query and fragment. Pure.
  static bool isRedirectTo(std::string_view address, std::string_view redirect);
  // The outcome of a redirect's parameters for the state sent and the mode:
  // none for success, else the error. Pure.
  static std::optional<base::Error> errorOfResponse(const std::map<std::string, std::string>& response,
                                                    uint64_t authMode, const std::string& state);

 private:
  std::string state_ = drawState();
  bool finished_ = false;
  static std::string drawState();
};
