/*
 * Forwards account operations to the shared KVIDHandler and runs sign-in for the application's
 * providers. A sign-in first reports that it started and then takes one of two paths. The e-mail
 * account builds its credential from the user information and goes straight to the ID service; the
 * other providers go through the social hub, whose callback passes an authorised credential on to
 * the same ID service call or reports failure or cancellation. No state is kept here, so what a
 * callback needs travels in its captures.
 */
#include "cloud/account/KVAccountSDK.h"

#include <nlohmann/json.hpp>

#include "platform/BundleInfo.h"
#include "cloud/account/ZRSocialShareHandler.h"
#include "cloud/account/detail/JsonValues.h"

namespace {

// Links a provider to the key of its name in the bundle's "ThirdName" dictionary and to its number
// at the hub. The rows must stay in the order of KVLoginPlatform, since the enum value is the
// index.
struct ProviderRow {
  const char* thirdNameKey;
  uint64_t hubPlatform;
};

// Indexed by KVLoginPlatform; the e-mail account has no hub platform.
constexpr ProviderRow kProviders[] = {
    {"RV", ZRSocialShareHandler::PartnerAccount}, {"WeChat", ZRSocialShareHandler::WeChat},
    {"Tencent", ZRSocialShareHandler::QQ},        {"Sina", ZRSocialShareHandler::Weibo},
    {"Facebook", ZRSocialShareHandler::Facebook}, {"Email", 0},
};

// A null item gives a default credential, so an authorisation without details still reaches the ID
// service. The region is not filled in here; only the e-mail path sets it.
KVIDAuthItem authItemOf(const std::shared_ptr<ZRAuthItem>& item) {
  KVIDAuthItem credential;
  if (item) {
    credential.thirdId = item->thirdId;
    credential.thirdToken = item->thirdToken;
  }
  return credential;
}

}  // namespace

std::string KVAccountSDK::appName() { return KVIDHandler::sharedInstance()->appName(); }
std::string KVAccountSDK::userId() { return KVIDHandler::sharedInstance()->userId(); }
std::string KVAccountSDK::uniqueDeviceIdentifier() { return KVIDHandler::sharedInstance()->uniqueDeviceIdentifier(); }
bool KVAccountSDK::isLogin() { return KVIDHandler::sharedInstance()->isLogin(); }
bool KVAccountSDK::save() { return KVIDHandler::sharedInstance()->save(); }

void KVAccountSDK::getAppTokenEventHandler(KVIDHandler::AppTokenHandler handler) {
  KVIDHandler::sharedInstance()->getAppTokenEventHandler(std::move(handler));
}

bool KVAccountSDK::verifyAppTokenEventHandler(KVIDHandler::ErrorHandler handler) {
  return KVIDHandler::sharedInstance()->verifyAppTokenEventHandler(std::move(handler));
}

bool KVAccountSDK::reLoginCompleteHandle(KVIDHandler::ReLoginEventHandler handler) {
  return KVIDHandler::sharedInstance()->reLoginEventHandler(std::move(handler));
}

bool KVAccountSDK::logOutForceComplete(bool force, KVIDHandler::ErrorHandler handler) {
  return KVIDHandler::sharedInstance()->logOutForceEventHandler(force, std::move(handler));
}

void KVAccountSDK::configIDVersion(uint64_t version) { KVIDHandler::sharedInstance()->setIdVersion(version); }

void KVAccountSDK::configIDEnvironment(uint64_t environment) {
  KVIDHandler::sharedInstance()->setIdEnvironment(environment);
}

// Passes a null JSON value as user information. The e-mail account reads its region and token from
// there, so it needs the longer form.
bool KVAccountSDK::loginWithPlatFormViewControllerCompleteHandle(uint64_t platform,
                                                                 platform::ui::ViewController* viewController,
                                                                 KVIDHandler::LoginEventHandler handler) {
  return loginWithPlatFormViewControllerUserInfoCompleteHandle(platform, viewController, base::json(),
                                                               std::move(handler));
}

bool KVAccountSDK::loginWithPlatFormViewControllerUserInfoCompleteHandle(uint64_t platform,
                                                                         platform::ui::ViewController* viewController,
                                                                         const base::json& userInfo,
                                                                         KVIDHandler::LoginEventHandler handler) {
  if (!handler) return false;
  // Sent before the hub is asked, so a caller that gets false may already have seen the started
  // event. Only a missing handler returns false with no event at all.
  handler(KVIDLoginEventStarted, nullptr, nullptr);

  if (platform == KVLoginPlatformEmail) {
    KVIDAuthItem credential;
    // A missing region or access token becomes an empty string and the sign-in still goes ahead;
    // true means only that it was handed over, and the outcome comes through the handler.
    credential.user_region = cloud::detail::textValue(cloud::detail::member(userInfo, "region")).value_or("");
    credential.thirdToken = cloud::detail::textValue(cloud::detail::member(userInfo, "access")).value_or("");
    KVIDHandler::sharedInstance()->loginWithThirdnameUseCodeOptionsAuthItemEventHandler(
        thirdNameWithPlatForm(platform).value_or(""), false, KVIDLoginOptionUSHost, credential, handler);
    return true;
  }

  // A platform above the e-mail account is not stopped here: it becomes hub platform 0 with mode 1
  // and an empty name, and the hub's answer is returned.
  uint64_t hubPlatform = authPlatformWithPlatForm(platform);
  // Takes the hub's number from the line above, not the KVLoginPlatform value; the two numberings
  // differ.
  uint64_t authMode = authModeWithPlatForm(hubPlatform);
  auto hub = ZRSocialShareHandler::sharedInstance();
  if (!hub) return false;
  std::string thirdName = thirdNameWithPlatForm(platform).value_or("");
  // Facebook alone adds the cache-host option to the search option.
  uint64_t options =
      platform == KVLoginPlatformFacebook ? (KVIDLoginOptionSearch | KVIDLoginOptionCacheHost) : KVIDLoginOptionSearch;
  // The callback captures copies, not references, so it stays valid if the hub calls it after this
  // method has returned.
  return hub->authWithPlatformAuthModeControllerHandler(
      hubPlatform, authMode, viewController,
      [handler, thirdName, authMode, options](uint64_t, uint64_t state, const std::shared_ptr<ZRAuthItem>& item,
                                              const std::optional<base::Error>& error) {
        switch (state) {
          case ZRSocialShareHandler::AuthStateAuthorized:
            // Mode 0 means the hub delivered an authorisation code, so the comparison passes true
            // for use-code; mode 1 passes false for an access token.
            KVIDHandler::sharedInstance()->loginWithThirdnameUseCodeOptionsAuthItemEventHandler(
                thirdName, authMode == 0, options, authItemOf(item), handler);
            break;
          case ZRSocialShareHandler::AuthStateFailed:
            handler(KVIDLoginEventFailed, nullptr, KVIDErrorItem::initWithError(error));
            break;
          case ZRSocialShareHandler::AuthStateCancelled:
            handler(KVIDLoginEventCancelled, nullptr, nullptr);
            break;
          // Other hub states are passed over without an event to the handler.
          default:
            break;
        }
      });
}

// The bound keeps the index inside the table. The e-mail account and KVLoginPlatformNone both give
// 0, as does any larger number.
uint64_t KVAccountSDK::authPlatformWithPlatForm(uint64_t platform) {
  return platform < KVLoginPlatformEmail ? kProviders[platform].hubPlatform : 0;
}

uint64_t KVAccountSDK::authModeWithPlatForm(uint64_t hubPlatform) {
  return hubPlatform == ZRSocialShareHandler::WeChat || hubPlatform == ZRSocialShareHandler::PartnerAccount ? 0 : 1;
}

// The e-mail account is accepted here, unlike in authPlatformWithPlatForm, because it has a name
// but no hub platform. KVLoginPlatformNone (6) is turned away before it could index past the last
// row. For platform 2 the lookup goes from "KVAccountSDK" to "ThirdName" to "Tencent"; an absent
// name or one that is not text gives nothing, which the sign-in turns into an empty name.
std::optional<std::string> KVAccountSDK::thirdNameWithPlatForm(uint64_t platform) {
  if (platform > KVLoginPlatformEmail) return std::nullopt;
  base::json sdk = platform::BundleInfo::valueForKey("KVAccountSDK");
  const base::json* names = cloud::detail::member(sdk, "ThirdName");
  const base::json* name = names ? cloud::detail::member(*names, kProviders[platform].thirdNameKey) : nullptr;
  if (name == nullptr || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}
