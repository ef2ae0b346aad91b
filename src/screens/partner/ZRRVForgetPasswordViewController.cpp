/*
 * Opens the account host's password reset page and watches the addresses it wants to load.
 * Reaching the sign-in address ends the visit: the load is refused and the page leaves the
 * navigation stack.
 */
#include "screens/partner/ZRRVForgetPasswordViewController.h"

#include "foundation/KVAPPLanguage.h"
#include "platform/Dispatch.h"
#include "platform/ui/NavigationController.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "social/PartnerNetwork.h"

std::optional<std::string> ZRRVForgetPasswordViewController::loadWholeURLString() {
  return social::PartnerNetwork::hosts().account + "/pass/forgetPassword?&_locale=" +
         ZRRVRequestHandle::percentEscapedStringFromString(KVAPPLanguage::bundlePreferredLocalization());
}

bool ZRRVForgetPasswordViewController::shouldStartLoadWithRequest(const platform::web::URLRequest& request) {
  const std::string signIn = social::PartnerNetwork::hosts().account + "/pass/serviceLogin";
  if (request.url.rfind(signIn, 0) != 0) return true;
  // Once the engine has taken the refusal: popping stops the page.
  std::weak_ptr<ZRRVForgetPasswordViewController> weak = weakSelfAs<ZRRVForgetPasswordViewController>();
  platform::mainQueue().async([weak] {
    auto self = weak.lock();
    if (!self) return;
    auto navigation = self->navigationController();
    // The page may already have left the top by the time this runs; popping then would remove some
    // other screen.
    if (navigation && navigation->topViewController() == self) navigation->popViewControllerAnimated(true);
  });
  return false;
}
