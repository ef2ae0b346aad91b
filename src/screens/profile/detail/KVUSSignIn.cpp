/*
 * These helpers serve the e-mail sign-in in order: tokenOf unpacks what a finished request
 * brought, emailUserInfo turns that token into JSON, and showSignInState maps each state of the
 * login onto the progress HUD. They keep no state of their own. The HUD is shared with
 * requestSignInToken, which leaves it up on success, so showSignInState has to replace or dismiss
 * it when the sign-in ends.
 */
#include "screens/profile/detail/KVUSSignIn.h"

#include <any>

#include "band/control/BandLogicBase.h"
#include "base/Localization.h"
#include "cloud/email/KVUSAuthToken.h"
#include "cloud/email/WSBaseRequest.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "screenapi/KVLoginScreens.h"
#include "screens/profile/KVUSAttributedLabel.h"
#include "screens/profile/KVUSWebViewController.h"
#include "screens/profile/detail/KVUSForm.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/style/KVDeviceHelper.h"

namespace screens::profile::detail {

bool smallPhone() { return KVDeviceHelper::deviceHas3Point5InchScreen() || KVDeviceHelper::deviceHas4InchScreen(); }

std::shared_ptr<::KVUSAttributedLabel> makePrivacyLabel(const char* identifier) {
  auto label = KVUSAttributedLabel::create();
  label->setAccessibilityIdentifier(identifier);
  label->setFont(platform::ui::Font::systemFontOfSize(12));
  label->setTextColor(platform::ui::Color::white().withAlpha(0.54));
  label->setTextAlignment(platform::ui::TextAlignment::center);
  return label;
}

void pushWebPage(platform::ui::ViewController& from, const std::string& url, const std::string& title) {
  // A screen outside a navigation controller has nowhere to push, so the call then does nothing.
  if (auto navigation = from.navigationController()) {
    navigation->pushViewController(KVUSWebViewController::initWithURLTitle(url, title), true);
  }
}

std::shared_ptr<KVUSAuthToken> tokenOf(const WSBaseRequest& done) {
  // The pointer form of any_cast gives null for an empty result or one of another type, where the
  // reference form would throw. It points into `result`, which therefore has to be a named local
  // that outlives it.
  std::any result = done.resultObject();
  auto* token = std::any_cast<KVUSAuthTokenPtr>(&result);
  return token == nullptr ? nullptr : *token;
}

base::json emailUserInfo(const KVUSAuthToken& token) {
  return base::json{{"region", token.region()}, {"access", token.access()}};
}

bool showSignInState(uint64_t state) {
  switch (state) {
    case KVLoginStateRequesting:
      ZRProgressHUD::showHUDWithStatus(base::localized("public_logining"));
      break;
    case KVLoginStatePulling:
      ZRProgressHUD::showHUDWithStatus(base::localized("public_pulldata"));
      break;
    case KVLoginStateCompleted:
      ZRProgressHUD::showSucessWithStatus(base::localized("login_success"));
      // Bluetooth being off only adds an alert; the sign-in still counts as completed.
      if (!BandLogicBase::bluetoothIsOpened()) BandLogicBase::showBluetoothOpenAlertView();
      return true;
    case KVLoginStateFailed:
      ZRProgressHUD::dismiss();
      showAlert(base::localized("login_failed"), "", base::localized("public_confirm"));
      break;
    case KVLoginStateCancelled:
      ZRProgressHUD::dismiss();
      break;
    // A state not listed leaves the HUD as it stands and counts as not completed.
    default:
      break;
  }
  return false;
}

}  // namespace screens::profile::detail
