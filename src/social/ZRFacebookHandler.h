#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/social/FacebookSDK.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRSocialHandlerProtocol.h"

// The hub's handler of platform 6: signs in with Facebook (read
// permissions; an access token and the user id), reads the profile through
// the graph request "me" and shares images and links through the share
// dialog (in the Facebook app when it is installed, else in the browser),
// whose sharing delegate it is. From its registration until it goes away it
// passes the application's launch and activation notices to the library.
//
// Blocks: the authorisation's and the profile's are held by the library's
// completions; one share at a time (a new one replaces the block of an
// unfinished one). State 0 at once, then one final state from the main
// queue, after which the block is dropped. A dialog that completes with an
// empty result counts as cancelled. Main thread only.
class ZRFacebookHandler final : public ZRSocialHandlerProtocol,
                                public std::enable_shared_from_this<ZRFacebookHandler>,
                                public platform::social::FacebookSDK::SharingDelegate {
 public:
  using FacebookSDK = platform::social::FacebookSDK;

  static constexpr const char* kClassName = "ZRFacebookHandler";
  static constexpr const char* kAppURL = "fbauth2:/";
  static constexpr const char* kFormatErrorDomain = "Facebook Share Error";
  static constexpr const char* kUnsupportedErrorDomain = "不支持的分享类型";
  static constexpr const char* kProfileFields = "id,about,birthday,email,gender,name,picture";
  static constexpr double kPhotoMaxBytes = 12582912;
  static const std::array<const char*, 3> kReadPermissions;

  static social::HandlerClass handlerClass();
  // Whether the application can open "fbauth2:/" (the Facebook app's scheme).
  static bool isInstalled();

  ~ZRFacebookHandler() override;

  // The values are not used: switches on the profile refresh and starts
  // passing on the launch and activation notices.
  bool registerWithAppKeyAppSecretRedirectURLAppDescription(const std::string& appKey, const std::string& appSecret,
                                                            const std::string& redirectURL,
                                                            const std::string& appDescription) override;
  std::optional<bool> applicationHandleOpenURLSourceApplicationAnnotation(platform::ui::Application& application,
                                                                          const std::string& url,
                                                                          const std::string& sourceApplication,
                                                                          const base::json& annotation) override;
  // Logs the previous login manager out first; the mode is not used.
  std::optional<bool> authWithModeControllerHandler(uint64_t mode, ViewController* controller,
                                                    ZRAuthHandler handler) override;
  // The library's current token is used, not the item.
  std::optional<bool> getUserInfoWithAuthItemHandler(const std::shared_ptr<ZRAuthItem>& item,
                                                     ZRUserInfoHandler handler) override;
  std::optional<bool> shareWithControllerShareSceneContentTypeProtocolHandler(
      ViewController* controller, uint64_t scene, uint64_t contentType,
      const std::shared_ptr<ZRSocialShareContentProtocol>& content, ZRShareHandler handler) override;

  // Texts are not shared (state 2, kUnsupportedErrorDomain, NO).
  bool shareTextWithProtocol(ZRSocialShareTextProtocol& content);
  bool shareImageWithProtocol(ZRSocialShareImageProtocol& content);
  bool shareWebPageWithProtocol(ZRSocialShareWebPageProtocol& content);
  bool sendWithContent(const FacebookSDK::ShareContent& content);

  const std::shared_ptr<FacebookSDK::LoginManager>& fbLoginManager() const { return fbLoginManager_; }
  uint64_t shareScene() const { return shareScene_; }

 private:
  void didCompleteWithResults(const base::json& results) override;
  void didFailWithError(const base::Error& error) override;
  void didCancel() override;
  void finishShare(uint64_t state, std::optional<base::Error> error = std::nullopt);

  std::shared_ptr<FacebookSDK::LoginManager> fbLoginManager_;
  uint64_t shareScene_ = 0;
  ZRShareHandler shareEventHandler_;
  std::weak_ptr<platform::ui::ViewController> viewController_;
};
