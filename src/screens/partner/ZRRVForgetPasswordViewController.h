#pragma once

#include "screens/partner/ZRRVWebViewController.h"

// The partner's forgotten-password page: the account host's
// "/pass/forgetPassword?&_locale=<the app's first preferred localisation,
// percent-encoded>". The site's sign-in page (an address beginning with the
// account host's "/pass/serviceLogin", reached after a reset) is refused and
// the page pops itself, animated, back to the login screen. Main thread.
class ZRRVForgetPasswordViewController : public ZRRVWebViewController {
 public:
  UI_CONTROLLER_CLASS(ZRRVForgetPasswordViewController, ZRRVWebViewController)
  std::optional<std::string> loadWholeURLString() override;
  bool shouldStartLoadWithRequest(const platform::web::URLRequest& request) override;
};
