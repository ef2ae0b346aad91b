#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "cloud/email/WSBaseRequest.h"
#include "ui/hud/ZRProgressHUD.h"

class KVUSAttributedLabel;
class KVUSAuthToken;
namespace platform::ui {
class ViewController;
}

// What the e-mail log-in and sign-up screens share around the sign-in: the
// compact layout's test, the privacy line, the pages it links to, the request
// for a token and the token it brings, and the progress of the sign-in. Main
// thread.
namespace screens::profile::detail {

// The forms' side margin over the splash picture, and the privacy line's
// height.
inline constexpr double kSplashMargin = 40;
inline constexpr double kPrivacyLineHeight = 20;

// The 3.5- and 4-inch phones take the compact numbers.
bool smallPhone();
// The privacy line's label: 12 points, white at 54%, centred.
std::shared_ptr<::KVUSAttributedLabel> makePrivacyLabel(const char* identifier);
// The e-mail page of `url` titled `title`, pushed on `from`'s navigation.
void pushWebPage(platform::ui::ViewController& from, const std::string& url, const std::string& title);
// The token a finished log-in or registration request carries; null when it
// carries none.
std::shared_ptr<KVUSAuthToken> tokenOf(const WSBaseRequest& done);
// Loads `request` (a log-in or a registration) under the progress HUD
// showing `status`. While `screen` lives: a reply with a token goes to
// `signIn` with the HUD still up, for the sign-in's states to take over; an
// error or a reply without a token dismisses the HUD and shows
// `failureText(error)` in the screen's input panel. Once the screen is gone
// the reply does nothing and the HUD stays.
template <class Screen>
void requestSignInToken(const std::shared_ptr<WSBaseRequest>& request, const std::string& status,
                        const std::weak_ptr<Screen>& screen,
                        std::function<std::string(const std::optional<cloud::WSError>&)> failureText,
                        std::function<void(const std::shared_ptr<Screen>&, const KVUSAuthToken&)> signIn) {
  ZRProgressHUD::showHUDWithStatus(status);
  request->loadWithComplateHandle(
      [screen, failureText = std::move(failureText), signIn = std::move(signIn)](
          const std::shared_ptr<WSBaseRequest>& done, const std::optional<cloud::WSError>& error) {
        auto self = screen.lock();
        if (!self) return;
        std::shared_ptr<KVUSAuthToken> token = tokenOf(*done);
        if (error || !token) {
          ZRProgressHUD::dismiss();
          self->inputContentView->showErrorWithMessage(failureText(error));
          return;
        }
        signIn(self, *token);
      });
}
// What the login manager takes to sign in with an e-mail token.
base::json emailUserInfo(const KVUSAuthToken& token);
// The progress HUD of a sign-in state (KVLoginState): signing in, pulling,
// success with the Bluetooth alert when Bluetooth is off, the failure alert,
// or none once cancelled. True when the sign-in completed.
bool showSignInState(uint64_t state);

}  // namespace screens::profile::detail
