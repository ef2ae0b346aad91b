#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"
#include "cloud/account/KVIDHandler.h"

namespace platform::ui {
class ViewController;
}

// The application's account providers.
enum KVLoginPlatform : uint64_t {
  KVLoginPlatformRV = 0,  // the partner firm's account
  KVLoginPlatformWeChat = 1,
  KVLoginPlatformQQ = 2,
  KVLoginPlatformWeibo = 3,
  KVLoginPlatformFacebook = 4,
  KVLoginPlatformEmail = 5,
  KVLoginPlatformNone = 6,  // what the login manager reports when none is stored
};

// The one door to the ID service client: sign-in with a provider, the app
// token on demand, re-login, verification, sign-out and the account's
// identifiers. Stateless: every operation works on KVIDHandler's shared
// instance and returns at once, on the caller's thread.
//
// Providers 0 to 4 authorise through the social platform hub
// (ZRSocialShareHandler); the e-mail account (5) brings its credential in the
// user information: "access" (the e-mail account service's access token) and
// "region".
class KVAccountSDK {
 public:
  static std::string appName();
  static std::string userId();
  static std::string uniqueDeviceIdentifier();
  static bool isLogin();
  static bool save();
  static void getAppTokenEventHandler(KVIDHandler::AppTokenHandler handler);
  static bool verifyAppTokenEventHandler(KVIDHandler::ErrorHandler handler);
  static bool reLoginCompleteHandle(KVIDHandler::ReLoginEventHandler handler);
  static bool logOutForceComplete(bool force, KVIDHandler::ErrorHandler handler);
  static void configIDVersion(uint64_t version);
  static void configIDEnvironment(uint64_t environment);

  static bool loginWithPlatFormViewControllerCompleteHandle(uint64_t platform,
                                                            platform::ui::ViewController* viewController,
                                                            KVIDHandler::LoginEventHandler handler);
  // Sends event 0, then signs in (the events then come from the ID service
  // sign-in or, for the hub's failure and cancellation, events 3 and 4). False
  // without a handler, or when the hub refuses the platform.
  static bool loginWithPlatFormViewControllerUserInfoCompleteHandle(uint64_t platform,
                                                                    platform::ui::ViewController* viewController,
                                                                    const base::json& userInfo,
                                                                    KVIDHandler::LoginEventHandler handler);

  // The hub's platform number (0 for platforms above 4).
  static uint64_t authPlatformWithPlatForm(uint64_t platform);
  // 0 (authorisation code) for hub platforms 1 and 4, 1 (access token) otherwise.
  static uint64_t authModeWithPlatForm(uint64_t hubPlatform);
  // The provider's name at the ID service from the bundle's "KVAccountSDK" /
  // "ThirdName"; nothing when absent and for platforms above 5.
  static std::optional<std::string> thirdNameWithPlatForm(uint64_t platform);
};
