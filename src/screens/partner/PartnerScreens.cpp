/*
 * Connects the partner sign-in screens to the rest of the program. It first gives the passport
 * client a maker for its web pages, then files the screens' layouts and controllers in one
 * registration chain, whose combined outcome is the returned status.
 */
#include "screens/partner/PartnerScreens.h"

#include "screens/partner/RPWebViewController.h"
#include "screens/partner/ZRRVCountryListViewController.h"
#include "screens/partner/ZRRVForgetPasswordViewController.h"
#include "screens/partner/ZRRVLoginViewController.h"
#include "screens/partner/ZRRVRegisterCodeView.h"
#include "screens/partner/ZRRVRegisterViewController.h"
#include "screens/partner/ZRRVSMSVerifyViewController.h"
#include "screens/partner/ZRRVVerifyLoginViewController.h"
#include "screens/partner/ZRRVWebViewController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::partner {

// The web page maker is set before the chain runs and has no part in the status, so it stays
// installed even when a registration is refused.
base::Status registerPartnerScreens() {
  // The passport client's web roads open their pages here.
  social::PassportWebPages::setMaker([](social::PassportWebPageRequest request) {
    // The page is returned as its PassportWebPage base and shares ownership with the controller,
    // so the client can hold it without knowing the class.
    return std::static_pointer_cast<social::PassportWebPage>(
        RPWebViewController::initWithURLAuthParamsCookiesRedirectURIDelegate(std::move(request)));
  });
  return ui::Registrations()
      .nib(ZRRVWebViewController::kNibName, &ZRRVWebViewController::buildLayout)
      .nib(ZRRVLoginViewController::kNibName, &ZRRVLoginViewController::buildLayout)
      .nib(ZRRVVerifyLoginViewController::kNibName, &ZRRVVerifyLoginViewController::buildLayout)
      .nib(ZRRVCountryListViewController::kNibName, &ZRRVCountryListViewController::buildLayout)
      .nib(ZRRVRegisterCodeView::kNibName, &ZRRVRegisterCodeView::buildLayout)
      .nib(ZRRVRegisterViewController::kNibName, &ZRRVRegisterViewController::buildLayout)
      .nib(ZRRVSMSVerifyViewController::kNibName, &ZRRVSMSVerifyViewController::buildLayout)
      .controller<ZRRVForgetPasswordViewController>("ZRRVForgetPasswordViewController")
      .controller<ZRRVRegisterViewController>(ui::screen::ZRRVRegisterViewController)
      .status();
}

}  // namespace screens::partner
