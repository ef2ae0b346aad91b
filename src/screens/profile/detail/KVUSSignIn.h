#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Json.h"

class KVUSAttributedLabel;
class KVUSAuthToken;
class WSBaseRequest;
namespace platform::ui {
class ViewController;
}

// What the e-mail log-in and sign-up screens share around the sign-in: the
// compact layout's test, the privacy line, the pages it links to, the token
// of a finished request and the progress of the sign-in. Main thread.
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
// What the login manager takes to sign in with an e-mail token.
base::json emailUserInfo(const KVUSAuthToken& token);
// The progress HUD of a sign-in state (KVLoginState): signing in, pulling,
// success with the Bluetooth alert when Bluetooth is off, the failure alert,
// or none once cancelled. True when the sign-in completed.
bool showSignInState(uint64_t state);

}  // namespace screens::profile::detail
